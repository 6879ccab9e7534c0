// The program in the browser: mounts the data disk from IndexedDB, makes
// the web host and runs the program on the disks packed into the site.
// When the page is closed the program ends as a closed window does,
// keeping the drawing as AUTOSAVE (a hidden tab keeps it too, but goes on:
// the web host); when the page comes back from the browser's cache it
// starts again. The page may instead hand in a script (cwPage.script) to
// run on the same host: the browser test compares its screens with the
// script host's.

#include <emscripten.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/catalogue.hpp"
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
      cwPage.dataDiskMounted(false);
      return wakeUp(1);
    }
    FS.syncfs(true, function(err) {
      // What the page kept as it was closed: on the disk again (for this
      // visit at least), written through, and let go of only once
      // IndexedDB holds it.
      var restored = cwPage.restoreKept(path);
      if (err) {
        console.warn("crayonwhirligig: the browser keeps no pictures:", err);
        cwPage.dataDiskMounted(false);
        return wakeUp(1);
      }
      var mounted = function() {
        cwPage.dataDiskMounted(true);
        wakeUp(0);
      };
      if (!restored) return mounted();
      FS.syncfs(false, function(again) {
        if (!again) cwPage.forgetKept();
        mounted();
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
EM_JS(int, cw_js_speaking, (), { return cwPage.speaking() ? 1 : 0; });

// Sleeps until the page may run the program again (not being closed).
EM_JS(void, cw_js_wait_until_shown, (),
      { Asyncify.handleSleep(function(wakeUp) { cwPage.whenShown(wakeUp); }); });

// clang-format on

namespace {

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The browser's language: emscripten's LANG follows navigator.languages,
// and the page sets it from the child's choice before the program starts.
cw::Catalogue pageLanguage() {
  return cw::chooseCatalogue(cw::wantedLanguages("", environmentValue));
}

// The program disk of the language, whose pictures carry its words.
cw::DiskDrive siteDisks(const cw::Catalogue& language) {
  std::string program = cw::web::kProgramDiskFolder;
  std::error_code error;
  if (!language.language.empty() &&
      std::filesystem::is_directory(program + "-" + language.language, error)) {
    program += "-" + language.language;
  }
  return cw::DiskDrive(program, cw::web::kDataDiskFolder, cw::web::kAddOnDiskFolder);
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
  cw::Catalogue language = pageLanguage();
  cw::Machine machine(*host, siteDisks(language));
  machine.messages = std::move(language);
  machine.speech.on = cw_js_speaking() != 0;
  script.watch(machine);
  cw::web::BrowserPrinter printer;
  const int code = cw::runProgram(machine, {}, &printer);
  cw_js_script_ended(code, log.str().c_str(), script.failure().c_str());
  return code;
}

cw::Machine* liveMachine = nullptr;  // the one the page's Read aloud button reaches

void runLive() {
  while (true) {
    int code = 0;
    {
      const std::unique_ptr<cw::Host> host = cw::makeWebHost();
      cw::Catalogue language = pageLanguage();
      cw::Machine machine(*host, siteDisks(language));
      machine.messages = std::move(language);
      machine.speech.on = cw_js_speaking() != 0;
      liveMachine = &machine;
      cw::web::BrowserPrinter printer;
      code = cw::runProgram(machine, {}, &printer);
      liveMachine = nullptr;
    }
    cw_js_program_ended(code);
    cw_js_wait_until_shown();
  }
}

}  // namespace

extern "C" {
// The page's Read aloud button, between two of the program's input reads.
EMSCRIPTEN_KEEPALIVE void cw_web_speak(int on) {
  if (liveMachine != nullptr) liveMachine->speech.on = on != 0;
}
}

int main() {
  cw_js_mount_data_disk(cw::web::kDataDiskFolder);
  if (const auto script = pageScript()) return runScript(*script);
  runLive();
}
