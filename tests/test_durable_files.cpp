// A save and a print must survive a power cut that comes soon after them:
// the file's data reaches the disk before a name points at it, and the
// folder that holds the name is flushed after the name was made. Nothing in
// normal use shows whether the calls that ensure this were made, so the
// real binary runs with a preloaded library (tests/shim/file_call_log.cpp)
// that writes down every such call under the test's folders, and the calls
// are checked here in the order they came.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenario.hpp"
#include "tests/shell_fixture.hpp"
#include "tests/test_pad_fixture.hpp"

namespace cw {
namespace {

// What the calls did to one file.
struct FileState {
  long written = 0;
  bool unflushed = false;  // written since its last fsync/fdatasync
};

// The faults found in a log of calls, one line each; none: durable.
// `kept` are the files the run left that must survive.
std::vector<std::string> durabilityFaults(const std::string& log,
                                          const std::vector<std::filesystem::path>& kept) {
  std::vector<std::string> faults;
  std::map<std::string, FileState> files;  // by path, or "#N" for one without a name
  std::map<int, std::string> open;         // descriptor -> key in `files` or a folder
  std::set<std::string> folders;           // descriptors opened on folders (their paths)
  std::set<std::string> unflushedFolders;  // names made in them since their last fsync
  int unnamed = 0;
  auto folderOf = [](const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
  };
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string call;
    in >> call;
    if (call == "open") {
      int fd = -1;
      std::string path, octal;
      in >> fd >> path >> octal;
      const int flags = static_cast<int>(std::stoul(octal, nullptr, 8));
      if ((flags & O_TMPFILE) == O_TMPFILE) {
        open[fd] = "#" + std::to_string(++unnamed);
        files[open[fd]] = {};
      } else if ((flags & O_DIRECTORY) != 0) {
        open[fd] = path;
        folders.insert(path);
      } else {
        open[fd] = path;
        if ((flags & O_TRUNC) != 0 || (flags & O_EXCL) != 0) files[path] = {};
        if ((flags & O_CREAT) != 0) unflushedFolders.insert(folderOf(path));
      }
    } else if (call == "write" || call == "fsync" || call == "fdatasync" || call == "close") {
      int fd = -1;
      long count = 0;
      in >> fd >> count;
      const auto found = open.find(fd);
      if (found == open.end()) continue;
      const std::string& key = found->second;
      if (call == "close") {
        open.erase(found);
      } else if (folders.count(key) != 0) {
        if (call != "write") unflushedFolders.erase(key);
      } else if (call == "write") {
        files[key].written += count;
        files[key].unflushed = true;
      } else {
        files[key].unflushed = false;
      }
    } else if (call == "name") {
      std::string from, to;
      in >> from >> to;
      std::string source = from;
      if (from.rfind("fd:", 0) == 0) source = open[std::stoi(from.substr(3))];
      const FileState state = files[source];
      // The save's lock file holds no data, only the lock.
      const bool lockFile = to.ends_with("/.cw-autosave-lock");
      if (!lockFile && (state.written == 0 || state.unflushed)) {
        faults.push_back(to + " was named before its data reached the disk");
      }
      files[to] = state;
      if (source == from) {
        files.erase(from);
        unflushedFolders.insert(folderOf(from));
      }
      unflushedFolders.insert(folderOf(to));
    }
  }
  for (const std::filesystem::path& path : kept) {
    const auto found = files.find(path.string());
    if (found == files.end() || found->second.written == 0) {
      faults.push_back(path.string() + " was not written by the run");
    } else if (found->second.unflushed) {
      faults.push_back(path.string() + " was left with data not flushed to the disk");
    }
  }
  for (const std::string& folder : unflushedFolders) {
    faults.push_back(folder + " was not flushed after a name was made in it");
  }
  return faults;
}

TEST(DurableFiles, TheCheckFindsEachMissingOrMisplacedCall) {
  const std::string open = "open 5 /d/.tmp 301\n", write = "write 5 100\n", sync = "fsync 5\n",
                    close = "close 5\n", rename = "name /d/.tmp /d/CAT\n",
                    folder = "open 6 /d 200000\nfsync 6\nclose 6\n";
  const struct {
    const char* name;
    std::string log;
    bool durable;
  } cases[] = {
      {"write, flush, rename, flush the folder", open + write + sync + close + rename + folder,
       true},
      {"no write", open + sync + close + rename + folder, false},
      {"no flush of the data", open + write + close + rename + folder, false},
      {"the data flushed after the rename", open + write + rename + sync + close + folder, false},
      {"no rename", open + write + sync + close + folder, false},
      {"no flush of the folder", open + write + sync + close + rename, false},
      {"the folder flushed before the rename", open + write + sync + close + folder + rename,
       false},
      {"a file without a name, linked in",
       "open 5 /d 20200000\n" + write + "fdatasync 5\nname fd:5 /d/CAT\n" + close + folder, true},
      {"written in place, flushed", "open 5 /d/CAT 301\n" + write + sync + close + folder, true},
      {"written in place, not flushed", "open 5 /d/CAT 301\n" + write + close + folder, false},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> faults = durabilityFaults(c.log, {"/d/CAT"});
    EXPECT_EQ(faults.empty(), c.durable) << c.name << ": " << testing::PrintToString(faults);
  }
}

std::filesystem::path made(const std::filesystem::path& path) {
  std::filesystem::create_directories(path);
  return std::filesystem::canonical(path);
}

// A drawing saved under a title and printed to the prints folder; at the
// end the program keeps it as AUTOSAVE too.
TEST(DurableFiles, ASaveAPrintAndTheAutosaveReachTheDiskBeforeTheirNamesAndTheFolderAfter) {
  TempDir work;
  const std::filesystem::path data = made(work / "data");
  const std::filesystem::path prints = made(work / "prints");
  const std::filesystem::path log = work / "calls.log";
  const std::string fileMenu =
      shelltest::stickAt(shelltest::cellPickX(10), shelltest::cellPickY(10)) +
      "wait 50\nclick bottom\nwait 3000\n";
  const std::string script =
      shelltest::calibrated() + padtest::toolAt(0, 100, 100) + "press bottom\nwait 60\n" +
      padtest::moveTo(200, 150) + "release bottom\nwait 60\n" + padtest::flip() + fileMenu +
      "key 3\nwait 500\nkey C\nkey A\nkey T\nkey <Enter>\nwait 3000\nkey k\nwait 1000\nkey k\nwait "
      "3000\n" +
      fileMenu + "key 1\nwait 500\nkey 1\nwait 500\nkey <Enter>\nwait 3000\nkey 3\nwait 3000\n";
  writeTextFile(work / "run.script", script);
  BinaryRun run;
  run.workingDir = work.path();
  run.environment = {{"LD_PRELOAD", CW_FILE_CALL_LOG_LIBRARY},
                     {"CW_FILE_CALL_LOG", log.string()},
                     {"CW_FILE_CALL_UNDER", std::filesystem::canonical(work.path()).string()},
                     // A sanitized binary: its runtime then need not load first.
                     {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  const ProcessResult r = runBinary({"--script", "run.script", "--data-disk", data.string(),
                                     "--printer", "file:" + prints.string(), "--log", "events.txt"},
                                    run);
  ASSERT_EQ(r.exitCode, 0) << r.standardError;
  const std::vector<std::uint8_t> events = readFileBytes(work / "events.txt");
  const std::string eventText(events.begin(), events.end());
  ASSERT_NE(eventText.find(" save " + (data / "CAT").string()), std::string::npos) << eventText;

  std::vector<std::filesystem::path> kept;
  for (const auto& folder : {data, prints}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) kept.push_back(entry);
  }
  // CAT and AUTOSAVE, each with its PNG copy and its making-of, and the print.
  EXPECT_EQ(kept.size(), 7u) << testing::PrintToString(kept) << eventText;
  const std::vector<std::uint8_t> calls = readFileBytes(log);
  ASSERT_FALSE(calls.empty()) << "nothing was recorded: was the library loaded?";
  const std::string callText(calls.begin(), calls.end());
  EXPECT_EQ(durabilityFaults(callText, kept), std::vector<std::string>{}) << callText;
}

}  // namespace
}  // namespace cw
