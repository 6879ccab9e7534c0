/*
 * Runs the built program as a child process with --export and judges it from outside: by its exit
 * status, its standard output and error, and the PNG files it writes. A test typically fills a
 * temporary data disk with pictures made by bands(), adds files the export should refuse or pass
 * over, and exports into a second temporary folder. Status 0 means nothing was left out, 1 that
 * something could not be exported, 2 that the options were wrong. Messages are matched by their
 * text, so a change of wording in the program has to be made here too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/history.hpp"
#include "platform/palette.hpp"
#include "platform/png.hpp"
#include "tests/scenario.hpp"

namespace cw {
namespace {

// A picture with a band of each pixel value across its top rows.
ScreenMemory bands() {
  ScreenMemory s{};
  for (int y = 0; y < 40; ++y) {
    // With 320 pixels to a row, x / 80 gives four bands of 80 pixels: x = 79 still has value 0, 80
    // starts value 1 and 319 has value 3. The rows from 40 down keep the 0 they were initialised
    // with.
    for (int x = 0; x < kScreenWidth; ++x) putPixel(s, x, y, x / 80);
  }
  return s;
}

TEST(Export, EverySavedPictureBecomesAPngAndUnreadableFilesAreNamed) {
  TempDir data, out;
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    writeTextFile(data / name, std::string(bytes.begin(), bytes.end()));
  };
  write("CAT", screenImageFile(bands()));
  write("dog", screenImageFile(ScreenMemory{}));
  write("JUNK", std::vector<std::uint8_t>(100, 'j'));
  // Cutting to 900 bytes leaves the start of the file, with its header, as it was. So this one is
  // refused for missing data and JUNK for not being a memory image, and the two reasons are
  // checked separately below.
  std::vector<std::uint8_t> cut = screenImageFile(ScreenMemory{});
  cut.resize(900);
  write("SHORT", cut);
  write("SET1.STM", {'A', '\n'});

  const ProcessResult r =
      runBinary({"--export", out.path().string(), "--data-disk", data.path().string(),
                 "--export-palette", "0", "--export-background", "1"});
  EXPECT_EQ(r.exitCode, 1) << "two files could not be read";
  EXPECT_NE(r.standardError.find("JUNK: not exported: not a saved picture (not a memory-image"),
            std::string::npos)
      << r.standardError;
  EXPECT_NE(r.standardError.find("SHORT: not exported: not a saved picture (the file is cut"),
            std::string::npos)
      << r.standardError;
  EXPECT_NE(r.standardOutput.find("CAT -> "), std::string::npos) << r.standardOutput;
  EXPECT_FALSE(std::filesystem::exists(out / "SET1.STM.png"));
  EXPECT_FALSE(std::filesystem::exists(out / "JUNK.png"));

  // The file is named dog on the data disk, but its PNG takes the title in capitals.
  const auto dog = readPng(out / "DOG.png");
  ASSERT_TRUE(dog);
  const auto cat = readPng(out / "CAT.png");
  ASSERT_TRUE(cat);
  // Each of the 320 by 200 pixels becomes 5 by 6 dots, which makes 1600 by 1200. The dots are
  // square, so the taller pixel comes from the 6 against 5 and not from the PNG's aspect.
  EXPECT_EQ(cat->image.width, 1600);
  EXPECT_EQ(cat->image.height, 1200);
  EXPECT_DOUBLE_EQ(cat->pixelAspect, 1.0);
  // The background comes first here and the palette second, the other way round from the command
  // line above, which asks for palette 0 and background 1.
  const Colours chosen{1, 0};
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    // The offset of a dot in row 10, in the middle of a band. A band is 80 pixels of 5 dots, so
    // 400 wide; for v = 3 the dot is in column 1400 and the offset is 3 * (16000 + 1400) = 52200.
    // Dot row 10 belongs to pixel row 1, well inside the 40 rows that bands() fills.
    const std::size_t at = 3 * static_cast<std::size_t>(10 * 1600 + 400 * v + 200);
    const Rgb want = rgbOf(v, chosen);
    EXPECT_EQ((Rgb{cat->image.rgb[at], cat->image.rgb[at + 1], cat->image.rgb[at + 2]}), want);
  }
}

// A parent sees the drawings AUTOSAVE replaced too, when asked: the
// history's own files only (no link out of it), under their names, which
// tell when each was drawn.
TEST(Export, TheHistoryIsExportedWhenAskedUnderItsNames) {
  TempDir data, out, elsewhere;
  const std::filesystem::path history = data / std::string(kHistoryFolder);
  std::filesystem::create_directories(history);
  const std::string older = historyName("AUTOSAVE", 1'796'000'000);
  const std::string newer = historyName("AUTOSAVE", 1'796'100'000);
  const std::vector<std::uint8_t> picture = screenImageFile(bands());
  writeTextFile(data / "AUTOSAVE", std::string(picture.begin(), picture.end()));
  writeTextFile(history / older, std::string(picture.begin(), picture.end()));
  writeTextFile(history / newer, "not a picture");
  // A real picture lies behind the link, so the export would succeed if it followed the link. The
  // missing PNG further down therefore shows that the link was refused, not that its target was
  // unreadable.
  writeTextFile(elsewhere / "secret", std::string(picture.begin(), picture.end()));
  const std::string linked = historyName("AUTOSAVE", 1'796'200'000);
  std::filesystem::create_symlink(elsewhere / "secret", history / linked);

  const std::vector<std::string> exportOnly{"--export", out.path().string(), "--data-disk",
                                            data.path().string()};
  // The history already holds a file that is no picture, yet the status is 0: without the switch
  // the folder does not count towards the result.
  const ProcessResult without = runBinary(exportOnly);
  EXPECT_EQ(without.exitCode, 0) << without.standardError;
  EXPECT_FALSE(std::filesystem::exists(out / "history"));

  std::vector<std::string> withHistory = exportOnly;
  withHistory.push_back("--export-history");
  const ProcessResult r = runBinary(withHistory);
  EXPECT_EQ(r.exitCode, 1) << "one kept file is no picture";
  const auto kept = readPng(out / "history" / (older + ".png"));
  ASSERT_TRUE(kept) << r.standardOutput << r.standardError;
  EXPECT_EQ(kept->image.width, 1600);
  EXPECT_NE(r.standardOutput.find(older + " -> " + (out / "history" / (older + ".png")).string()),
            std::string::npos)
      << r.standardOutput;
  EXPECT_NE(r.standardError.find(newer + ": not exported: not a saved picture"), std::string::npos)
      << r.standardError;
  EXPECT_FALSE(std::filesystem::exists(out / "history" / (linked + ".png")));
  EXPECT_TRUE(std::filesystem::exists(out / "AUTOSAVE.png"));

  // A data disk with no history folder is no error, even when the history is asked for.
  TempDir empty;
  const ProcessResult none = runBinary(
      {"--export", out.path().string(), "--data-disk", empty.path().string(), "--export-history"});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_NE(none.standardOutput.find("no drawings in the history"), std::string::npos);
  const ProcessResult alone = runBinary({"--export-history"});
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_NE(alone.standardError.find("--export-history goes only with --export"), std::string::npos)
      << alone.standardError;
}

// A link planted in the export folder is replaced, never written through,
// and a folder planted in a picture's place stops that picture only: the
// parent is told which and why, and every other picture is exported.
TEST(Export, WhatIsPlantedInTheFolderNeitherLeadsOutNorStopsTheRest) {
  TempDir data, out, elsewhere;
  const std::vector<std::uint8_t> picture = screenImageFile(bands());
  for (const char* name : {"CAT", "DOG", "OWL"}) {
    writeTextFile(data / name, std::string(picture.begin(), picture.end()));
  }
  writeTextFile(elsewhere / "mine.txt", "the user's own file\n");
  // CAT and OWL each meet a link to the user's file, CAT at the PNG's own name and OWL at that
  // name with a dot before it. DOG and CAT meet folders in the same two places.
  std::filesystem::create_symlink(elsewhere / "mine.txt", out / "CAT.png");
  std::filesystem::create_symlink(elsewhere / "mine.txt", out / ".OWL.png");
  // The folder inside makes the planted one non-empty, so neither a plain remove nor a rename over
  // it can clear it away.
  std::filesystem::create_directories(out / "DOG.png" / "inside");
  std::filesystem::create_directories(out / ".CAT.png" / "inside");

  const ProcessResult r =
      runBinary({"--export", out.path().string(), "--data-disk", data.path().string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.standardError.find("DOG: not exported: cannot write " + (out / "DOG.png").string() +
                                 ": a folder is in its place"),
            std::string::npos)
      << r.standardError;
  EXPECT_NE(r.standardOutput.find("CAT -> "), std::string::npos) << r.standardOutput;
  EXPECT_NE(r.standardOutput.find("OWL -> "), std::string::npos) << r.standardOutput;
  // Writing through either link would change this text, so one comparison covers both.
  std::ifstream mine(elsewhere / "mine.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "the user's own file\n");
  EXPECT_FALSE(std::filesystem::is_symlink(out / "CAT.png"));
  EXPECT_TRUE(readPng(out / "CAT.png"));
  EXPECT_TRUE(readPng(out / "OWL.png"));
  // Nothing is left behind but what was planted and what was exported.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(out.path())) {
    left.push_back(e.path().filename().string());
  }
  // A directory iterator gives names in no set order, so they are sorted first; a dot sorts before
  // capital letters. DOG.png in the list is the planted folder, and a half-written file left by
  // the export would show up as an extra name.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left,
            (std::vector<std::string>{".CAT.png", ".OWL.png", "CAT.png", "DOG.png", "OWL.png"}));
}

// Every file a parent would look for that the export leaves out is named
// with the reason, on standard error and in the summary, and the export
// ends with status 1; the program's own files and other endings are no
// such file.
TEST(Export, EverySkippedFileIsNamedWithItsReason) {
  TempDir data, out, elsewhere;
  const std::vector<std::uint8_t> picture = screenImageFile(bands());
  const std::string bytes(picture.begin(), picture.end());
  writeTextFile(elsewhere / "PIC", bytes);
  writeTextFile(elsewhere / "MKO", "a making-of elsewhere");
  // CAT and DOG are good titles. "my cat" has a blank, TOOLONGNAME has 11 letters where 8 is the
  // limit, and dog clashes with DOG once letter case is ignored. The host's file system must tell
  // capitals from small letters for DOG and dog to be two files.
  for (const char* name : {"CAT", "DOG", "my cat", "TOOLONGNAME", "dog"}) {
    writeTextFile(data / name, bytes);
  }
  std::filesystem::create_symlink(elsewhere / "PIC", data / "LINKED");
  std::filesystem::create_symlink(elsewhere / "MKO", data / "CAT.MKO");
  // Opening a FIFO to read normally blocks until a writer comes, so an export that opened it
  // before looking at its kind would hang here.
  ASSERT_EQ(::mkfifo((data / "PIPE").c_str(), 0644), 0);
  std::filesystem::create_directories(data / "OLD");
  // Not looked for as pictures: other endings, PNG copies, hidden files.
  writeTextFile(data / "notes.txt", "a parent's notes");
  writeTextFile(data / "SET1.STM", "A\n");
  std::filesystem::create_symlink(elsewhere / "PIC", data / "DOG.png");
  writeTextFile(data / ".cw-autosave-lock", "");

  const ProcessResult r =
      runBinary({"--export", out.path().string(), "--data-disk", data.path().string()});
  EXPECT_EQ(r.exitCode, 1);
  // The rows stand in byte order, capitals before small letters. The order matters, because the
  // loop joins them into one text that must match the summary line as a whole.
  const struct {
    const char* name;
    std::string why;
  } skipped[] = {
      {"CAT.MKO", "a link, which the program never follows; CAT is exported without its making-of"},
      {"LINKED", "a link, which the program never follows"},
      {"OLD", "a folder, not a file"},
      {"PIPE", "not a plain file (a FIFO, a device or a socket)"},
      {"TOOLONGNAME", "its name is no title (1 to 8 letters or digits, no blank)"},
      {"dog", "another file has the same title DOG in other letters"},
      {"my cat", "its name is no title (1 to 8 letters or digits, no blank)"},
  };
  std::string listed;
  for (const auto& c : skipped) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(r.standardError.find(std::string("crayonwhirligig: ") + c.name +
                                   ": skipped: " + c.why + "\n"),
              std::string::npos)
        << r.standardError;
    listed += std::string(listed.empty() ? "; skipped: " : ", ") + c.name + " (" + c.why + ")";
  }
  EXPECT_NE(
      r.standardOutput.find("pictures: 2 exported (0 with its making-of as a GIF)" + listed + "\n"),
      std::string::npos)
      << r.standardOutput;
  for (const char* name : {"notes.txt", "SET1.STM", "DOG.png", ".cw-autosave-lock"}) {
    EXPECT_EQ(r.standardError.find(name), std::string::npos) << name;
  }
  EXPECT_TRUE(readPng(out / "CAT.png"));
  EXPECT_TRUE(readPng(out / "DOG.png"));

  // Nothing left out: status 0, and the summary says what was exported.
  for (const char* name : {"CAT.MKO", "LINKED", "PIPE", "my cat", "TOOLONGNAME", "dog"}) {
    std::filesystem::remove(data / name);
  }
  // OLD can go with a plain remove because it is empty. What stays beside CAT and DOG are files
  // with other endings and a hidden one, which must not spoil status 0.
  std::filesystem::remove(data / "OLD");
  const ProcessResult clean =
      runBinary({"--export", out.path().string(), "--data-disk", data.path().string()});
  EXPECT_EQ(clean.exitCode, 0) << clean.standardError;
  EXPECT_EQ(clean.standardError, "");
  EXPECT_NE(clean.standardOutput.find("pictures: 2 exported (0 with its making-of as a GIF)\n"),
            std::string::npos)
      << clean.standardOutput;
}

// The same for the history: what is neither a kept drawing nor beside
// one, a kept drawing's making-of that is a link, and a history folder
// that is none.
TEST(Export, EveryFileSkippedInTheHistoryIsNamedWithItsReason) {
  TempDir data, out, elsewhere;
  const std::filesystem::path history = data / std::string(kHistoryFolder);
  std::filesystem::create_directories(history);
  const std::vector<std::uint8_t> picture = screenImageFile(bands());
  const std::string kept = historyName("AUTOSAVE", 1'796'000'000);
  writeTextFile(history / kept, std::string(picture.begin(), picture.end()));
  writeTextFile(elsewhere / "MKO", "a making-of elsewhere");
  std::filesystem::create_symlink(elsewhere / "MKO", history / (kept + ".MKO"));
  // The FIFO and the folder get proper history names, so they are turned down for what they are.
  // README is the opposite case, a plain file whose name is wrong.
  const std::string fifo = historyName("AUTOSAVE", 1'796'100'000);
  ASSERT_EQ(::mkfifo((history / fifo).c_str(), 0644), 0);
  const std::string folder = historyName("CAT", 1'796'200'000);
  std::filesystem::create_directories(history / folder);
  writeTextFile(history / "README", "not a drawing");

  const std::vector<std::string> args{"--export", out.path().string(), "--data-disk",
                                      data.path().string(), "--export-history"};
  const ProcessResult r = runBinary(args);
  EXPECT_EQ(r.exitCode, 1);
  const struct {
    std::string name, why;
  } skipped[] = {
      {kept + ".MKO",
       "a link, which the program never follows; " + kept + " is exported without its making-of"},
      {fifo, "not a plain file (a FIFO, a device or a socket)"},
      {folder, "a folder, not a file"},
      {"README", "its name is none the history gives a drawing"},
  };
  for (const auto& c : skipped) {
    SCOPED_TRACE(c.name);
    const std::string said = c.name + ": skipped: " + c.why + "\n";
    EXPECT_NE(r.standardError.find(said), std::string::npos) << r.standardError;
    EXPECT_NE(r.standardOutput.find(c.name + " (" + c.why + ")"), std::string::npos)
        << r.standardOutput;
  }
  EXPECT_NE(r.standardOutput.find("history: 1 exported"), std::string::npos) << r.standardOutput;
  EXPECT_TRUE(readPng(out / "history" / (kept + ".png")));

  // A link or a file in the history folder's place; the link leads to a
  // folder that holds a drawing of a history name.
  writeTextFile(elsewhere / kept, std::string(picture.begin(), picture.end()));
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    // On the second pass the history folder is a link; remove_all takes away the link and leaves
    // the folder it leads to.
    std::filesystem::remove_all(history);
    if (link) {
      std::filesystem::create_symlink(elsewhere.path(), history);
    } else {
      writeTextFile(history, "");
    }
    // Each pass needs a new export folder, since out already has a history folder from the run
    // above and the last check asks that none be made.
    TempDir oddOut;
    const ProcessResult odd = runBinary({"--export", oddOut.path().string(), "--data-disk",
                                         data.path().string(), "--export-history"});
    EXPECT_EQ(odd.exitCode, 1);
    const std::string why =
        std::string("the history folder .history is ") + (link ? "a link" : "a file");
    EXPECT_NE(odd.standardError.find(".history: skipped: " + why + "\n"), std::string::npos)
        << odd.standardError;
    EXPECT_NE(odd.standardOutput.find("history: 0 exported (0 with its making-of as a GIF); "
                                      "skipped: .history (" +
                                      why + ")\n"),
              std::string::npos)
        << odd.standardOutput;
    EXPECT_FALSE(std::filesystem::exists(oddOut / "history")) << "nothing read through it";
  }
}

// Only what the header describes is read, as when the program loads it;
// a header that places data past the screen says so.
TEST(Export, APictureIsReadAsFarAsItsHeaderSays) {
  TempDir data, out;
  std::vector<std::uint8_t> longer = screenImageFile(bands());
  // The file starts with a whole picture and goes on with filler up to 5 MiB. It exports because
  // what lies beyond the header's data is not part of the picture.
  longer.resize(5u << 20, 'x');  // longer than the drive reads of a whole file
  writeTextFile(data / "LONG", std::string(longer.begin(), longer.end()));
  // The picture is a whole screen of data, so any start but 0 makes it run past the end of the
  // screen; here it starts at 16000.
  const std::vector<std::uint8_t> past = makeImageFile(kScreenSegment, 16000, bands());
  writeTextFile(data / "PAST", std::string(past.begin(), past.end()));
  const ProcessResult r =
      runBinary({"--export", out.path().string(), "--data-disk", data.path().string()});
  EXPECT_NE(r.standardOutput.find("LONG -> "), std::string::npos) << r.standardError;
  EXPECT_NE(r.standardError.find("PAST: not exported: not a saved picture (its header places "
                                 "data past the screen)"),
            std::string::npos)
      << r.standardError;
  EXPECT_EQ(r.exitCode, 1);
}

TEST(Export, AMissingDataDiskOrABadOptionFails) {
  TempDir out;
  const ProcessResult missing =
      runBinary({"--export", out.path().string(), "--data-disk", (out / "none").string()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.standardError.find("cannot read the data disk"), std::string::npos)
      << missing.standardError;
  EXPECT_FALSE(std::filesystem::exists(out / "none")) << "an export makes no data disk";
  // Palette 0 is accepted in the first test, and 2 is refused here as an option error with status
  // 2, where the missing disk gave 1.
  const ProcessResult bad = runBinary({"--export", out.path().string(), "--export-palette", "2"});
  EXPECT_EQ(bad.exitCode, 2);
}

}  // namespace
}  // namespace cw
