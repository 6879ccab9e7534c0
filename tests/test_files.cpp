/*
 * Checks how a machine saves, loads, reads and lists files on its data disk. Each disk test plants
 * files in a temporary host folder or reads them back from it, then calls the file operations on a
 * machine whose drive points at that folder. Memory images are compared byte by byte, text files
 * item by item, and listings with a second machine's screen. Failing operations are checked for
 * their error number and, in several tests, for leaving the state as it was. The text item tests
 * need no disk, since they run on strings held in memory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"
#include "tests/disk_errors.hpp"

namespace cw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Keeps the event texts in order and drops their times, so a test can check that a save was
// announced once and with its full host path.
struct EventLog final : NullHost {
  std::vector<std::string> events;
  void logEvent(VirtualNs, const std::string& event) override { events.push_back(event); }
};

// A machine with the data disk, an empty temporary folder, in the drive.
class FilesTest : public ::testing::Test {
 protected:
  FilesTest()
      : root_(fs::temp_directory_path() / ("cw-files-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(std::random_device{}()))),
        m_(host_, makeDrive(root_)) {
    m_.drive.insert(Disk::Data);
  }
  // The overload taking an error code reports a failed removal instead of throwing a filesystem
  // error out of a destructor, so a folder that can't be removed doesn't end the whole run.
  ~FilesTest() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Static because it runs while the members are still being initialised. The three folders exist
  // before the drive is given their paths.
  static DiskDrive makeDrive(const fs::path& root) {
    for (const char* disk : {"program", "data", "addon"}) fs::create_directories(root / disk);
    return DiskDrive(root / "program", root / "data", root / "addon");
  }

  fs::path data() const { return root_ / "data"; }
  void putHostFile(const std::string& hostName, const Bytes& bytes) const {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the test goes on. Opening it also empties an older file, which lets a test reuse one
    // name for several cases.
    std::ofstream(data() / hostName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void putHostFile(const std::string& hostName, std::string_view text) const {
    putHostFile(hostName, Bytes(text.begin(), text.end()));
  }
  // A file that is missing gives an empty result, so the size or content checks of the caller
  // fail, not this read.
  Bytes hostFile(const std::string& hostName) const {
    std::ifstream in(data() / hostName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // The declaration order matters: members are initialised from the top down, and the machine is
  // built from both the folder path and the host.
  fs::path root_;
  EventLog host_;
  Machine m_;
};

// Successive bytes step by 7 modulo 256 (3, 10, 17 and so on). As 7 is odd, 256 neighbours all
// differ, and data shifted by anything but a multiple of 256 bytes would show.
void fillWithPattern(ScreenMemory& screen) {
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 7 + 3);
}

TEST_F(FilesTest, ASavedScreenIs16512BytesAndLoadsBackExactly) {
  fillWithPattern(m_.screen);
  const ScreenMemory saved = m_.screen;
  // Lower case, the bare dot and the trailing blanks all fall away: the host file read back below
  // is plain PIC.
  saveScreenFile(m_, "pic.   ");

  const Bytes file = hostFile("PIC");
  ASSERT_EQ(file.size(), 16512U);
  // After the mark 0xFD come three 16-bit values, low byte first: segment 0xB800, offset 0 and
  // length 0x4000, which is 16384.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 7),
            (Bytes{0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40}));
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), file.begin() + 7));
  // The end mark follows 7 header bytes and 16384 data bytes. That makes 16392 bytes, and 120
  // zeros fill up the last record to reach 16512.
  EXPECT_EQ(file[7 + 16384], 0x1A);
  EXPECT_TRUE(std::all_of(file.begin() + 7 + 16384 + 1, file.end(), [](auto b) { return b == 0; }));
  ASSERT_EQ(host_.events.size(), 1U);
  EXPECT_EQ(host_.events[0], "save " + (data() / "PIC").string());

  m_.screen.fill(0);
  loadScreenFile(m_, "PIC.   ");
  EXPECT_EQ(m_.screen, saved);
}

TEST_F(FilesTest, FileOperationsChargeAnOpenAndEachRecord) {
  const VirtualNs before = m_.clock.now;
  saveScreenFile(m_, "PIC");
  // The padded file is 16512 bytes, or 129 records of 128, so header, end mark and padding are
  // paid for as well as the screen.
  EXPECT_EQ(m_.clock.now - before, cost::kFileOpen + 129 * cost::kFileRecord);

  putHostFile("SET1.STM", std::string(129, 'x'));  // a record and a bit
  const VirtualNs beforeOpen = m_.clock.now;
  openTextFile(m_, "SET1.STM");
  // The whole file is charged on opening, before any item is read, and the single byte beyond the
  // first 128 costs a full record.
  EXPECT_EQ(m_.clock.now - beforeOpen, cost::kFileOpen + 2 * cost::kFileRecord);
}

TEST_F(FilesTest, APartialScreenFileLoadsOnlyItsBytesAtItsOffset) {
  const Bytes part = {1, 2, 3, 4, 5};
  Bytes file = makeImageFile(0xB800, 8000, part);
  putHostFile("PART", file);
  m_.screen.fill(0xAA);
  loadScreenFile(m_, "PART");
  for (std::size_t i = 0; i < m_.screen.size(); ++i) {
    // The range test guards the index into the part: at i = 8003 the byte is part[3], which is 4,
    // while outside 8000 to 8004 the fill value must survive.
    const std::uint8_t want = (i >= 8000 && i < 8005) ? part[i - 8000] : 0xAA;
    ASSERT_EQ(m_.screen[i], want) << i;
  }
}

TEST_F(FilesTest, AnUnpaddedFileLoadsToo) {
  // Nine bytes in all: the header gives offset 0x0010 and length 2, and the two data bytes end the
  // file with neither end mark nor padding.
  putHostFile("BARE", Bytes{0xFD, 0x00, 0xB8, 0x10, 0x00, 0x02, 0x00, 0x12, 0x34});
  loadScreenFile(m_, "BARE");
  EXPECT_EQ(m_.screen[0x10], 0x12);
  EXPECT_EQ(m_.screen[0x11], 0x34);
}

// Only the header's bytes count: whatever follows them (here more than the
// drive reads of a whole file) is never read.
TEST_F(FilesTest, AFileLongerThanItsHeaderSaysLoadsWhateverItsLength) {
  ScreenMemory saved{};
  fillWithPattern(saved);
  Bytes file = screenImageFile(saved);
  file.resize(kMaxDiskFileBytes + 4096, 'j');
  putHostFile("LONG", file);
  loadScreenFile(m_, "LONG");
  EXPECT_EQ(m_.screen, saved);
}

TEST(ImageFiles, AWriterPadsToAWholeRecordAfterTheEndMark) {
  const struct {
    std::size_t dataBytes;
    // The size is header, data and end mark rounded up to 128: 7 + 120 + 1 is exactly 128, one
    // more data byte gives 129 and so 256, and 65535 gives 65543 and so 65664.
    std::size_t fileBytes;
  } cases[] = {{0, 128}, {120, 128}, {121, 256}, {16384, 16512}, {65535, 65664}};
  for (const auto& c : cases) {
    const Bytes data(c.dataBytes, 0x77);
    const Bytes file = makeImageFile(0x1234, 0x5678, data);
    ASSERT_EQ(file.size(), c.fileBytes) << c.dataBytes;
    const ImageFileView view = parseImageFile(file, "X");
    EXPECT_EQ(view.segment, 0x1234);
    EXPECT_EQ(view.offset, 0x5678);
    // Comparing with both end points checks the length too, so the view must leave out the end
    // mark and the padding.
    EXPECT_TRUE(std::equal(view.data.begin(), view.data.end(), data.begin(), data.end()));
    EXPECT_EQ(file[7 + c.dataBytes], 0x1A);
  }
  // One byte more than the header's 16-bit length can express.
  EXPECT_THROW(makeImageFile(0, 0, Bytes(65536)), FatalError);
}

TEST_F(FilesTest, BrokenScreenFilesFailWithTheirNumberAndLeaveTheScreen) {
  // The first byte is judged before the length: five bytes of text are shorter than a header yet
  // count as a bad mode, while a short file starting with 0xFD ends too early. The offset counts
  // towards the limit: 16380 + 5 is 16385, one past the 16384 bytes of the screen.
  const struct {
    const char* what;
    Bytes file;
    int code;
  } cases[] = {
      {"empty", {}, errc::kBadFileMode},
      {"not a memory image", {0xFE, 0, 0xB8, 0, 0, 1, 0, 9}, errc::kBadFileMode},
      {"text", {'h', 'e', 'l', 'l', 'o'}, errc::kBadFileMode},
      {"header cut short", {0xFD, 0x00, 0xB8, 0x00}, errc::kInputPastEnd},
      {"data cut short", {0xFD, 0, 0xB8, 0, 0, 10, 0, 1, 2, 3}, errc::kInputPastEnd},
      {"past the end of the screen", makeImageFile(0xB800, 16380, Bytes(5, 9)), errc::kFileTooBig},
      {"longer than the screen", makeImageFile(0xB800, 0, Bytes(16385, 9)), errc::kFileTooBig},
  };
  m_.screen.fill(0x3C);
  const ScreenMemory before = m_.screen;
  for (const auto& c : cases) {
    putHostFile("BAD", c.file);
    EXPECT_EQ(errorOf([&] { loadScreenFile(m_, "BAD"); }), c.code) << c.what;
    // Holds even for the data cut short, where three of the ten promised bytes are there: a load
    // must not copy a part before it fails.
    EXPECT_EQ(m_.screen, before) << c.what;
  }
  EXPECT_EQ(errorOf([&] { loadScreenFile(m_, "NOSUCH.PIC"); }), errc::kFileNotFound);
}

TEST_F(FilesTest, ABlockFileLoadsAtTheBufferStartAndNeverPastItsEnd) {
  constexpr std::size_t kGuard = 16;
  constexpr std::size_t kBuffer = 62;
  // The buffer lies between two guard strips, 16 + 62 + 16 bytes, so a write just before or after
  // it changes a 0xEE.
  std::array<std::uint8_t, kGuard + kBuffer + kGuard> memory{};
  memory.fill(0xEE);
  const std::span<std::uint8_t> buffer(memory.data() + kGuard, kBuffer);

  // The stored segment and offset play no part for a buffer.
  putHostFile("CROSS.DAT", makeImageFile(0xB800, 500, Bytes(kBuffer, 0x11)));
  loadImageFile(m_, "cross.dat", buffer);
  for (std::size_t i = 0; i < memory.size(); ++i) {
    const bool inside = i >= kGuard && i < kGuard + kBuffer;
    ASSERT_EQ(memory[i], inside ? 0x11 : 0xEE) << i;
  }

  // A single byte too many must refuse the whole file, not fill the buffer and drop the rest.
  putHostFile("CROSS.DAT", makeImageFile(0xB800, 0, Bytes(kBuffer + 1, 0x22)));
  const auto earlier = memory;
  EXPECT_EQ(errorOf([&] { loadImageFile(m_, "CROSS.DAT", buffer); }), errc::kFileTooBig);
  EXPECT_EQ(memory, earlier);
}

// Reads every item of a text held in memory the way a set is loaded.
std::vector<std::string> itemsOf(std::string text) {
  // The end is asked about before each read, because reading with nothing left raises an error
  // instead of giving an empty item.
  OpenTextFile file{"T", std::move(text), 0};
  std::vector<std::string> items;
  while (!atEndOfText(file)) items.push_back(readTextItem(file));
  return items;
}

TEST(TextItems, ItemsFollowTheSequentialInputRules) {
  using Items = std::vector<std::string>;
  const std::string longItem(300, 'x');
  const struct {
    const char* what;
    // Literals are split after \x1A because a hex escape would take a following c or b as another
    // digit. The text with a NUL is given its length, as it would otherwise stop there.
    std::string text;
    // An empty item comes only from two commas in a row; blank lines and a comma before a line end
    // add none. What goes beyond 255 characters is dropped, not handed out as the next item.
    Items items;
  } cases[] = {
      {"commas", "a,b,c", {"a", "b", "c"}},
      {"CR, CR LF and LF", "a\rb\r\nc\nd", {"a", "b", "c", "d"}},
      {"leading blanks", "   a,  b\n  c", {"a", "b", "c"}},
      {"trailing blanks", "a   ,b  \n", {"a", "b"}},
      {"empty items between commas", "a,,b", {"a", "", "b"}},
      {"quotes keep commas and blanks", "\"x, y \",z", {"x, y ", "z"}},
      {"after the closing quote", "\"q\" junk,next", {"q", "next"}},
      {"an unclosed quote ends at the line end", "\"open, still\nnext", {"open, still", "next"}},
      {"a final line end", "one\ntwo\n", {"one", "two"}},
      {"no final line end", "one\ntwo", {"one", "two"}},
      {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"blank lines and blanks", "\n\none\n   \n\r\ntwo\n\n  \n", {"one", "two"}},
      {"a comma at a line end", "one,\ntwo,", {"one", "two"}},
      {"0x1A ends the file",
       "a\nb\x1A"
       "c\nd",
       {"a", "b"}},
      {"0x1A inside a quote",
       "\"ab\x1A"
       "cd\"",
       {"ab"}},
      {"empty file", "", {}},
      {"only line ends", "\r\n\r\n", {}},
      {"255 characters kept", longItem + "\nnext", {longItem.substr(0, 255), "next"}},
      {"255 quoted", "\"" + longItem + ",\",next", {longItem.substr(0, 255), "next"}},
      {"NUL is a character", std::string("a\0b,c", 5), {std::string("a\0b", 3), "c"}},
      {"a picture per line", "C1BU10R5D5\r\nC2U7L7\r\nC3E4F4", {"C1BU10R5D5", "C2U7L7", "C3E4F4"}},
  };
  for (const auto& c : cases) EXPECT_EQ(itemsOf(c.text), c.items) << c.what;
}

// The reader tells which items it cut, so that a set can refuse them; the
// blanks an unquoted item loses anyway are no cut.
TEST(TextItems, AnItemCutTo255IsTold) {
  const std::string full(255, 'r');
  const struct {
    const char* what;
    std::string text;
    // Every case yields the same 255 characters, so only this flag tells a cut item from a whole
    // one. Text between a closing quote and the next separator doesn't count as cut.
    bool cut;
  } cases[] = {
      {"255 characters", full + "\n", false},
      {"255 and trailing blanks", full + "     ,", false},
      {"256 characters", full + "r\n", true},
      {"256 quoted", "\"" + full + "r\"", true},
      {"255 quoted, then more after the quote", "\"" + full + "\"rrr", false},
  };
  for (const auto& c : cases) {
    OpenTextFile file{"T", c.text, 0};
    EXPECT_EQ(readTextItem(file), full) << c.what;
    EXPECT_EQ(file.lastItemCut, c.cut) << c.what;
  }
  // The first item has 257 characters and is cut; reading the short one after it must clear the
  // flag.
  OpenTextFile file{"T", full + "rr\nshort", 0};
  readTextItem(file);
  readTextItem(file);
  EXPECT_FALSE(file.lastItemCut) << "each item is told of alone";
}

TEST_F(FilesTest, AByteOrderMarkStartingATextFileIsNoPartOfIt) {
  putHostFile("SET.STM", "\xEF\xBB\xBFu5\r\nr5\r\n");
  openTextFile(m_, "SET.STM");
  EXPECT_EQ(readItem(m_), "u5");
  EXPECT_EQ(readItem(m_), "r5");
  EXPECT_TRUE(atEndOfFile(m_));
  closeFile(m_);
  // Anywhere else it is three bytes of an item like any other.
  putHostFile("SET.STM", "u5\r\n\xEF\xBB\xBFr5\r\n");
  openTextFile(m_, "SET.STM");
  readItem(m_);
  EXPECT_EQ(readItem(m_), "\xEF\xBB\xBFr5");
  closeFile(m_);
}

TEST(TextItems, ReadingPastTheEndIs62) {
  for (const std::string text : {"", "a", "a\n\n",
                                 "a\x1A"
                                 "b"}) {
    OpenTextFile file{"T.STM", text, 0};
    while (!atEndOfText(file)) readTextItem(file);
    // Caught by hand because the error must carry the file's name as well as its number.
    try {
      readTextItem(file);
      ADD_FAILURE() << "read past the end of \"" << text << "\"";
    } catch (const DiskError& e) {
      EXPECT_EQ(e.code, errc::kInputPastEnd);
      EXPECT_EQ(e.name, "T.STM");
    }
  }
}

TEST_F(FilesTest, OneTextFileIsOpenAtATime) {
  putHostFile("SET1.STM", "first\nsecond");
  EXPECT_EQ(errorOf([&] { openTextFile(m_, "NOSUCH.STM"); }), errc::kFileNotFound);
  EXPECT_FALSE(m_.textFile.has_value());

  closeFile(m_);  // none open: nothing happens
  openTextFile(m_, "set1.stm");
  EXPECT_EQ(errorOf([&] { openTextFile(m_, "SET1.STM"); }), errc::kFileAlreadyOpen);
  // A refused open must neither replace the open text nor move its reading position.
  EXPECT_EQ(readItem(m_), "first");  // the open file is untouched by the refused open
  EXPECT_EQ(readItem(m_), "second");
  EXPECT_TRUE(atEndOfFile(m_));
  EXPECT_EQ(errorOf([&] { readItem(m_); }), errc::kInputPastEnd);
  closeFile(m_);

  openTextFile(m_, "SET1.STM");
  EXPECT_EQ(readItem(m_), "first");
  closeFile(m_);
  // With no file open, asking for the end or an item is a FatalError, unlike reading an open file
  // past its end, which gives a disk error number.
  EXPECT_THROW(atEndOfFile(m_), FatalError);
  EXPECT_THROW(readItem(m_), FatalError);
}

// The listing is compared with the same lines printed directly, so the test
// holds for any font.
class ListingTest : public FilesTest {
 protected:
  void expectScreenShows(const std::vector<std::string>& lines) {
    NullHost otherHost;
    Machine expected(otherHost);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      setTextPosition(expected, static_cast<int>(i) + 1, 1);
      printText(expected, lines[i]);
    }
    // If printing drew nothing, two blank screens would match and each listing test would pass
    // without showing anything.
    ASSERT_NE(expected.screen, ScreenMemory{}) << "the text module draws nothing yet";
    EXPECT_EQ(m_.screen, expected.screen);
  }
};

TEST_F(ListingTest, EntriesAreTwelveCharactersThreeToALine) {
  for (const char* name : {"EEE", "b", "Cat", "DOG", "A", "SET1.STM", "MENU.PIC"}) {
    putHostFile(name, "");
  }
  // The pattern with a blank extension leaves out SET1.STM and MENU.PIC. The other five come in
  // upper case and sorted, each padded to 12 characters with one blank between, so a full line is
  // 38 wide.
  setTextPosition(m_, 1, 1);
  listFiles(m_, "*.   ");
  expectScreenShows({"A            B            CAT         ", "DOG          EEE         "});
  EXPECT_EQ(cursorRow(m_), 3);
  EXPECT_EQ(cursorColumn(m_), 1);
}

TEST_F(ListingTest, AFullLastLineIsEndedOnce) {
  for (const char* name : {"MENU.PIC", "SET1.STM", "CROSS.DAT"}) putHostFile(name, "");
  setTextPosition(m_, 1, 1);
  listFiles(m_, "*.*");
  expectScreenShows({"CROSS    DAT MENU     PIC SET1     STM"});
  // Three entries fill the line exactly, and the cursor must stand on row 2: a second line end
  // after the last entry would put it on row 3.
  EXPECT_EQ(cursorRow(m_), 2);
  EXPECT_EQ(cursorColumn(m_), 1);
}

TEST_F(FilesTest, NothingToListIs53) {
  putHostFile("SET1.STM", "");
  setTextPosition(m_, 4, 1);
  EXPECT_EQ(errorOf([&] { listFiles(m_, "*.   "); }), errc::kFileNotFound);
  // A listing without a match must fail before it prints anything or moves the cursor from row 4.
  EXPECT_EQ(m_.screen, ScreenMemory{});
  EXPECT_EQ(cursorRow(m_), 4);
}

}  // namespace
}  // namespace cw
