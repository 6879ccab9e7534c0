// The program in the browser: mounts the data disk from IndexedDB, makes
// the web host and runs the program on the disks packed into the site.
// When the tab is hidden or closed the program ends as a closed window
// does, keeping the drawing as AUTOSAVE; when the tab comes back it starts
// again. The page may instead hand in a script (cwPage.script) to run on
// the same host: the browser test compares its screens with the script
// host's.

#include <emscripten.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drive.hpp"
#include "platform/machine.hpp"
#include "platform/script/script.hpp"
#include "platform/script/script_host.hpp"
#include "platform/web/web_host.hpp"
#include "platform/web/web_page.hpp"
#include "platform/web/web_printer.hpp"
#include "shell/run.hpp"

// The page's side (JavaScript, which the C++ formatter would mangle).
// clang-format off

// Mounts IndexedDB at the data disk's folder and reads what it holds: 0,
// or 1 when the browser keeps nothing (the disk then lives only as long as
// the page, and every save reports the failure).
EM_JS(int, cw_js_mount_data_disk, (const char* folder), {
  return Asyncify.handleSleep(function(wakeUp) {
    var path = UTF8ToString(folder);
    try {
      FS.mkdir(path);
      FS.mount(IDBFS, {}, path);
      cwPage.watchDataDisk(path);
    } catch (e) {
      console.warn("crayonwhirligig: no data disk:", e);
      return wakeUp(1);
    }
    FS.syncfs(true, function(err) {
      if (err) {
        console.warn("crayonwhirligig: the browser keeps no pictures:", err);
        return wakeUp(1);
      }
      // What the page kept as it was closed, written through now.
      if (!cwPage.restoreKept(path)) return wakeUp(0);
      FS.syncfs(false, function(again) {
        if (!again) cwPage.forgetKept();
        wakeUp(0);
      });
    });
  });
});

// The script the page hands in, or null (malloc'd; the caller frees it).
EM_JS(char*, cw_js_script_text, (), {
  var s = cwPage.script;
  if (typeof s != "string") return 0;
  var n = lengthBytesUTF8(s) + 1;
  var p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});

EM_JS(void, cw_js_script_ended, (int code, const char* log, const char* failure),
      { cwPage.scriptEnded(code, UTF8ToString(log), UTF8ToString(failure)); });

EM_JS(void, cw_js_program_ended, (int code), { cwPage.programEnded(code); });

// Sleeps until the tab is shown again (and is not being closed).
EM_JS(void, cw_js_wait_until_shown, (),
      { Asyncify.handleSleep(function(wakeUp) { cwPage.whenShown(wakeUp); }); });

// clang-format on

namespace {

cw::DiskDrive siteDisks() {
  return cw::DiskDrive(cw::web::kProgramDiskFolder, cw::web::kDataDiskFolder,
                       cw::web::kAddOnDiskFolder);
}

std::optional<std::string> pageScript() {
  char* text = cw_js_script_text();
  if (text == nullptr) return std::nullopt;
  std::string script(text);
  std::free(text);
  return script;
}

int runScript(const std::string& text) {
  std::ostringstream log;
  std::vector<cw::Step> steps;
  try {
    steps = cw::parseScript(text);
  } catch (const cw::ScriptError& e) {
    cw_js_script_ended(2, "", e.what());
    return 2;
  }
  cw::ScriptHost script(std::move(steps), log);
  const std::unique_ptr<cw::Host> host = cw::makeWebHost(&script);
  cw::Machine machine(*host, siteDisks());
  script.watch(machine);
  cw::web::BrowserPrinter printer;
  const int code = cw::runProgram(machine, {}, &printer);
  cw_js_script_ended(code, log.str().c_str(), script.failure().c_str());
  return code;
}

void runLive() {
  while (true) {
    int code = 0;
    {
      const std::unique_ptr<cw::Host> host = cw::makeWebHost();
      cw::Machine machine(*host, siteDisks());
      cw::web::BrowserPrinter printer;
      code = cw::runProgram(machine, {}, &printer);
    }
    cw_js_program_ended(code);
    cw_js_wait_until_shown();
  }
}

}  // namespace

int main() {
  cw_js_mount_data_disk(cw::web::kDataDiskFolder);
  if (const auto script = pageScript()) return runScript(*script);
  runLive();
}
