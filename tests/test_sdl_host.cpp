// The window host's pure parts: where the picture sits in the window and
// which pixel the mouse is on, the keyboard's keys, the recorder, whose
// recording must replay through the script host read for read, and the
// default data disk's folder. Then the host itself, on SDL's dummy video
// driver, with a gamepad made in software (the window's mouse and keys are
// checked in a real window by tests/e2e).

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/input/stick_first.hpp"
#include "platform/input/stick_sources.hpp"
#include "platform/script/script.hpp"
#include "platform/script/script_host.hpp"
#include "platform/sdl/key_map.hpp"
#include "platform/sdl/key_names.hpp"
#include "platform/sdl/pictures_folder.hpp"
#include "platform/sdl/sdl_host.hpp"
#include "platform/sdl/session_recorder.hpp"
#include "platform/sdl/virtual_devices.hpp"
#include "platform/sdl/window_geometry.hpp"

namespace cw::sdl {
namespace {

using namespace std::string_literals;

// ---- window geometry --------------------------------------------------------

TEST(WindowGeometry, PictureIsTheLargestCentred4To3Rectangle) {
  struct Case {
    int w, h;
    PixelRect picture;
  };
  const Case cases[] = {
      {1280, 960, {0, 0, 1280, 960}},                    // the starting size: exactly 4x by 4.8x
      {1920, 1080, {240, 0, 1440, 1080}},                // wide: bars left and right
      {800, 800, {0, 100, 800, 600}},                    // tall: bars above and below
      {1001, 750, {0, 0, 1000, 750}},                    // one spare column, given to the right
      {321, 240, {0, 0, 320, 240}},       {0, 600, {}},  // a minimised window
  };
  for (const Case& c : cases) {
    EXPECT_EQ(letterbox(c.w, c.h), c.picture) << c.w << "x" << c.h;
  }
}

TEST(WindowGeometry, MouseReadsThePixelDrawnUnderIt) {
  // At every window size, each window position inside the picture maps to
  // the screen pixel whose cell covers it, and every pixel gets a cell.
  for (const auto& [w, h] : {std::pair{1280, 960}, {1920, 1080}, {1000, 777}, {333, 250}}) {
    const PixelRect p = letterbox(w, h);
    for (int x = 0; x < kScreenWidth; ++x) {
      const int from = cellEdge(p.x, p.w, x, kScreenWidth);
      const int to = cellEdge(p.x, p.w, x + 1, kScreenWidth);
      ASSERT_LT(from, to) << w << "x" << h << " column " << x;
      EXPECT_EQ(windowToScreen(from, p.y, p).x, x);
      EXPECT_EQ(windowToScreen(to - 1, p.y, p).x, x);
    }
    for (int y = 0; y < kScreenHeight; ++y) {
      const int from = cellEdge(p.y, p.h, y, kScreenHeight);
      const int to = cellEdge(p.y, p.h, y + 1, kScreenHeight);
      ASSERT_LT(from, to) << w << "x" << h << " row " << y;
      EXPECT_EQ(windowToScreen(p.x, from, p).y, y);
      EXPECT_EQ(windowToScreen(p.x, to - 1, p).y, y);
    }
    EXPECT_EQ(cellEdge(p.x, p.w, kScreenWidth, kScreenWidth), p.x + p.w);
    EXPECT_EQ(cellEdge(p.y, p.h, kScreenHeight, kScreenHeight), p.y + p.h);
  }
}

TEST(WindowGeometry, MouseOverTheBarsOrOutsideReadsTheNearestEdge) {
  const PixelRect p = letterbox(1920, 1080);  // picture x 240..1679
  struct Case {
    int mx, my;
    RawStick raw;
  };
  const Case cases[] = {
      {0, 0, {0, 0}},                                 // left bar, top
      {239, 540, {0, 100}},                           // last column of the left bar
      {240, 540, {0, 100}},                           // first column of the picture
      {1679, 1079, {319, 199}}, {1680, 0, {319, 0}},  // right bar
      {-50, 5000, {0, 199}},                          // outside the window (a drag past its edge)
      {960, 540, {160, 100}},                         // the middle
  };
  for (const Case& c : cases) {
    const RawStick raw = windowToScreen(c.mx, c.my, p);
    EXPECT_EQ(raw.x, c.raw.x) << c.mx << "," << c.my;
    EXPECT_EQ(raw.y, c.raw.y) << c.mx << "," << c.my;
  }
  EXPECT_FALSE(insidePicture(239, 540, p));
  EXPECT_TRUE(insidePicture(240, 540, p));
  EXPECT_FALSE(insidePicture(1680, 540, p));
}

TEST(WindowGeometry, GamepadAxisSpansTheMouseRangeAndAJoystickAxis0To1000) {
  EXPECT_EQ(axisToJoystick(-32768), 0);
  EXPECT_EQ(axisToJoystick(32767), 1000);
  EXPECT_EQ(axisToJoystick(0), 500);
  EXPECT_EQ(axisToJoystick(-1), 499);
  EXPECT_EQ(axisToJoystick(32701), 998);  // integers, rounded down
  EXPECT_EQ(axisToScreen(-32768, kScreenWidth), 0);
  EXPECT_EQ(axisToScreen(32767, kScreenWidth), 319);
  EXPECT_EQ(axisToScreen(32767, kScreenHeight), 199);
  EXPECT_EQ(axisToScreen(0, kScreenWidth), 160);
  EXPECT_EQ(axisToScreen(0, kScreenHeight), 100);
}

TEST(WindowGeometry, StartingSizeIsComfortableAndFitsTheDesktop) {
  EXPECT_EQ(startingWindowSize(0, 1920, 1040), (WindowSize{1280, 960}));
  EXPECT_EQ(startingWindowSize(0, 1366, 728), (WindowSize{640, 480}));     // 3x leaves no margin
  EXPECT_EQ(startingWindowSize(0, 640, 400), (WindowSize{320, 240}));      // never below 1x
  EXPECT_EQ(startingWindowSize(2, 1920, 1040), (WindowSize{640, 480}));    // --scale 2
  EXPECT_EQ(startingWindowSize(6, 1920, 1040), (WindowSize{1920, 1440}));  // asked for
}

// ---- keys -------------------------------------------------------------------

TEST(KeyMap, KeysThatTypeNoCharacter) {
  struct Case {
    KeyName key;
    std::string sent;
  };
  const Case cases[] = {
      {KeyName::Enter, "\r"},    {KeyName::Backspace, "\b"}, {KeyName::Escape, "\x1b"},
      {KeyName::Right, "\0M"s},  {KeyName::Left, "\0K"s},    {KeyName::Up, "\0H"s},
      {KeyName::Down, "\0P"s},   {KeyName::Home, "\0G"s},    {KeyName::End, "\0O"s},
      {KeyName::Insert, "\0R"s}, {KeyName::Delete, "\0S"s},  {KeyName::F1, "\0;"s},
      {KeyName::F5, "\0?"s},     {KeyName::F10, "\0D"s},
  };
  for (const Case& c : cases) {
    for (const bool repeat : {false, true}) {  // held down, they repeat
      const KeyAction action = keyPressAction(c.key, repeat);
      EXPECT_EQ(action.kind, KeyAction::Kind::Key) << static_cast<int>(c.key);
      EXPECT_EQ(action.key, c.sent) << static_cast<int>(c.key);
    }
  }
  // Letters, digits, Tab and the modifiers come (or not) through text input.
  EXPECT_EQ(keyPressAction(KeyName::Other, false).kind, KeyAction::Kind::Nothing);
}

TEST(KeyMap, PageKeysAreTheButtonsAndF11TheFullScreen) {
  EXPECT_EQ(keyPressAction(KeyName::PageDown, false),
            (KeyAction{KeyAction::Kind::Button, "", Button::Bottom}));
  EXPECT_EQ(keyPressAction(KeyName::PageUp, false),
            (KeyAction{KeyAction::Kind::Button, "", Button::Top}));
  EXPECT_EQ(buttonOfKey(KeyName::PageDown), Button::Bottom);
  EXPECT_EQ(buttonOfKey(KeyName::PageUp), Button::Top);
  EXPECT_EQ(buttonOfKey(KeyName::Down), std::nullopt);
  EXPECT_EQ(keyPressAction(KeyName::F11, false).kind, KeyAction::Kind::ToggleFullscreen);
  // Auto-repeat neither presses a held button again nor flickers the screen.
  EXPECT_EQ(keyPressAction(KeyName::PageDown, true).kind, KeyAction::Kind::Nothing);
  EXPECT_EQ(keyPressAction(KeyName::F11, true).kind, KeyAction::Kind::Nothing);
}

TEST(KeyMap, SdlKeyCodesByName) {
  struct Case {
    SDL_Keycode code;
    Uint16 mod;
    KeyName name;
  };
  const Case cases[] = {
      {SDLK_PAGEDOWN, KMOD_NONE, KeyName::PageDown},  // the bottom button
      {SDLK_PAGEUP, KMOD_NONE, KeyName::PageUp},      // the top button
      {SDLK_KP_3, KMOD_NONE, KeyName::PageDown},      // Num Lock off: the keypad's own
      {SDLK_KP_9, KMOD_NONE, KeyName::PageUp},
      {SDLK_KP_3, KMOD_NUM, KeyName::Other},  // Num Lock on: a digit, typed as text
      {SDLK_PAGEDOWN, KMOD_NUM, KeyName::PageDown},
      {SDLK_RETURN, KMOD_NONE, KeyName::Enter},
      {SDLK_KP_ENTER, KMOD_NUM, KeyName::Enter},
      {SDLK_ESCAPE, KMOD_NONE, KeyName::Escape},
      {SDLK_LEFT, KMOD_NONE, KeyName::Left},
      {SDLK_KP_4, KMOD_NONE, KeyName::Left},
      {SDLK_F11, KMOD_NONE, KeyName::F11},
      {SDLK_a, KMOD_NONE, KeyName::Other},
      {SDLK_TAB, KMOD_NONE, KeyName::Other},
  };
  for (const Case& c : cases) {
    SDL_Keysym key{};
    key.sym = c.code;
    key.mod = c.mod;
    EXPECT_EQ(keyNameOf(key), c.name) << SDL_GetKeyName(c.code) << " mod " << c.mod;
  }
}

// Typed text as the program's characters: the font's letters as their code
// page bytes, each once; what the font cannot draw types nothing.
TEST(KeyMap, TextInputGivesEachCharacterTheFontDrawsOnce) {
  const struct {
    const char* utf8;
    std::vector<std::string> keys;
  } cases[] = {
      {"a", {"a"}},
      {"A b~", {"A", " ", "b", "~"}},
      {"\xC3\xA9t\xC3\xA9", {"\x82", "t", "\x82"}},                    // été
      {"M\xC3\xBCll \xC3\x9F", {"M", "\x81", "l", "l", " ", "\xE1"}},  // Müll ß
      {"\xC3\x87"
       "a \xC3\xB1 \xC3\x89",
       {"\x80", "a", " ", "\xA4", " ", "\x90"}},  // Ça ñ É
      {"\xE2\x80\x99", {"'"}},                    // a phone's apostrophe
      {"\xE2\x82\xAC", {}},                       // the euro sign
      {"\xC3\x80\xC3\xA5", {"\x86"}},             // À, which the code page lacks; å, which it has
      {"n\xC3\xA3o", {"n", "\xC6", "o"}},         // não: ã where code page 850 has it
      {"\xC3\x95", {}},                           // Õ, which the font lacks
      {"\t\x7F", {}},
      {"\xC3", {}},  // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(textInputKeys(c.utf8), c.keys);
  }
}

// A key of the number row is its digit where the program asks for a number,
// and what it types everywhere else.
TEST(KeyMap, TheNumberRowGivesItsDigitOnlyWhereANumberIsAsked) {
  const WaitingKey ampersand{"&", '1'}, typed{"1", 0}, accent{"\x82", '2'};
  EXPECT_EQ(handedKey(ampersand, true), "1");
  EXPECT_EQ(handedKey(ampersand, false), "&");
  EXPECT_EQ(handedKey(typed, true), "1");
  EXPECT_EQ(handedKey(accent, true), "2");
  EXPECT_EQ(handedKey(accent, false), "\x82");
  for (int row = 0; row < 10; ++row) {
    SDL_Keysym key{};
    key.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + row);
    EXPECT_EQ(numberRowDigit(key), "1234567890"[row]);
  }
  SDL_Keysym keypad{};
  keypad.scancode = SDL_SCANCODE_KP_1;
  EXPECT_EQ(numberRowDigit(keypad), 0) << "the keypad types its digit itself";
}

// ---- a gamepad in the window host --------------------------------------------

// The host itself on SDL's dummy video driver, with a gamepad made in
// software: what SDL does on a plug, an unplug and a press must reach the
// program's reads as a real gamepad's would.
TEST(WindowHostGamepad, PluggedAfterStartSteersAndPressesAndLetsGoWhenPulledOutMidPress) {
  useHeadlessVideoForTests();
  WindowOptions options;
  options.allowHeadlessVideo = true;
  options.mute = true;
  const std::unique_ptr<Host> host = makeWindowHost(options);
  const ScreenMemory screen{};
  // A frame always reads the event queue; virtual time 0 makes it not wait.
  const auto pump = [&] { host->frame(screen, Colours{}, 0); };
  // The pixel the reading points at.
  const auto reading = [&] { return input::pixelOfReading(host->readJoystick(0)); };
  const auto bottom = [&] { return host->buttonDown(Button::Bottom, 0); };
  const auto top = [&] { return host->buttonDown(Button::Top, 0); };
  moveMouseForTests(0, 0);  // the picture's top left corner, far from a stick at rest
  pump();
  ASSERT_EQ(reading().x, 0);
  ASSERT_EQ(reading().y, 0);
  const RawStick mouse{0, 0};

  {
    VirtualGamepad pad;
    pump();
    EXPECT_EQ(reading().x, mouse.x) << "a gamepad at rest does not take the star";
    pad.setStick(32767, -32768);
    pump();
    EXPECT_EQ(reading().x, 319);
    EXPECT_EQ(reading().y, 0);
    pad.setFaceButton(Button::Bottom, true);
    pad.setFaceButton(Button::Top, true);
    pump();
    EXPECT_TRUE(bottom());
    EXPECT_TRUE(top());
    EXPECT_TRUE(bottom()) << "held";
    pad.unplug();  // with both buttons and the stick still pushed
    pump();
    EXPECT_FALSE(bottom());
    EXPECT_FALSE(top());
    EXPECT_EQ(reading().x, mouse.x) << "the mouse steers again";
    EXPECT_EQ(reading().y, mouse.y);
  }

  VirtualGamepad again;  // a second time, into the running program
  pump();
  again.setStick(-32768, 32767);
  pump();
  EXPECT_EQ(reading().x, 0);
  EXPECT_EQ(reading().y, 199);
  again.setFaceButton(Button::Bottom, true);
  pump();
  again.setFaceButton(Button::Bottom, false);
  pump();
  EXPECT_TRUE(bottom()) << "a press and release between two reads is seen once";
  EXPECT_FALSE(bottom());
  again.unplug();  // before the host closes SDL
}

// ---- recording --------------------------------------------------------------

// One input call of the program and what the window host returned.
struct Read {
  enum Kind { Stick, Bottom, Top, Key } kind = Stick;
  VirtualNs at = 0;
  RawStick stick{};
  bool down = false;
  std::string key;
};

Read stickAt(VirtualNs at, int x, int y) { return {Read::Stick, at, {x, y}, false, ""}; }
Read bottomAt(VirtualNs at, bool down) { return {Read::Bottom, at, {}, down, ""}; }
Read topAt(VirtualNs at, bool down) { return {Read::Top, at, {}, down, ""}; }
Read keyAt(VirtualNs at, std::string key) { return {Read::Key, at, {}, false, std::move(key)}; }

TEST(SessionRecorder, ReplayGivesEveryReadTheSameAnswer) {
  // Reads at odd nanosecond times, as the clock's costs make them: a
  // step applied even a read early or late would change what one sees.
  const std::vector<Read> reads = {
      stickAt(500'000, 0, 0),                                    // the script host's own start
      keyAt(1'000'000, ""),          bottomAt(1'500'000, true),  // a latched click: down once ...
      bottomAt(1'502'700, false),                                // ... up at the next read
      stickAt(2'002'700, 319, 199),  topAt(2'502'701, true),    keyAt(2'502'702, "\0M"s),
      keyAt(2'502'703, "a"),         keyAt(2'502'704, "\""),    topAt(19'000'000, true),
      stickAt(19'000'001, 319, 199), topAt(19'000'002, false),  keyAt(19'000'003, "\r"),
      stickAt(33'333'333, -4, 1000),
  };
  std::ostringstream recording;
  SessionRecorder recorder(recording);
  for (const Read& r : reads) {
    switch (r.kind) {
      case Read::Stick: recorder.stickRead(r.at, r.stick); break;
      case Read::Bottom: recorder.buttonRead(r.at, Button::Bottom, r.down); break;
      case Read::Top: recorder.buttonRead(r.at, Button::Top, r.down); break;
      case Read::Key: recorder.keyRead(r.at, r.key); break;
    }
  }
  const VirtualNs closeAt = 40'000'000;
  recorder.closedAt(closeAt);

  std::ostringstream log;
  ScriptHost replay(parseScript(recording.str()), log);
  for (const Read& r : reads) {
    switch (r.kind) {
      case Read::Stick: {
        const RawStick got = replay.readJoystick(r.at);
        EXPECT_EQ(got.x, r.stick.x) << "at " << r.at;
        EXPECT_EQ(got.y, r.stick.y) << "at " << r.at;
        break;
      }
      case Read::Bottom: EXPECT_EQ(replay.buttonDown(Button::Bottom, r.at), r.down) << r.at; break;
      case Read::Top: EXPECT_EQ(replay.buttonDown(Button::Top, r.at), r.down) << r.at; break;
      case Read::Key: EXPECT_EQ(replay.pollKey(r.at), r.key) << "at " << r.at; break;
    }
  }
  EXPECT_EQ(replay.pollKey(closeAt - 1), "");           // still open just before the close ...
  EXPECT_THROW(replay.pollKey(closeAt), WindowClosed);  // ... and closed by the same call
}

TEST(SessionRecorder, SessionEndingWithoutACloseReplaysPastTheLastCall) {
  // A fatal error ends the program without a close: the replay must not
  // close the program at its last input call, or the error never comes.
  std::ostringstream recording;
  {
    SessionRecorder recorder(recording);
    recorder.stickRead(1'000'000, {5, 5});
    recorder.endedAfter(7'654'321);
  }
  std::ostringstream log;
  ScriptHost replay(parseScript(recording.str()), log);
  EXPECT_EQ(replay.readJoystick(1'000'000).x, 5);
  EXPECT_NO_THROW(replay.pollKey(7'654'321));
  EXPECT_THROW(replay.pollKey(7'654'322), WindowClosed);
}

// ---- the default data disk's folder --------------------------------------------

TEST(PicturesFolder, UserDirsNamesTheDesktopsOwnFolder) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::filesystem::path> folder;
  };
  const Case cases[] = {
      {"a German desktop",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/kim/Bilder"},
      {"an absolute folder, blanks around =", "  XDG_PICTURES_DIR = \"/srv/photos/\"",
       "/srv/photos"},
      {"escapes and a blank in the name", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n",
       "/home/kim/My \"Pics\""},
      {"the last line counts", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n",
       "/home/kim/B"},
      {"home itself: no Pictures folder", "XDG_PICTURES_DIR=\"$HOME/\"\n", std::nullopt},
      {"home itself, absolute", "XDG_PICTURES_DIR=\"/home/kim\"\n", std::nullopt},
      {"commented out", "# XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", std::nullopt},
      {"another variable", "XDG_PICTURES_DIRS=\"$HOME/Bilder\"\n", std::nullopt},
      {"neither $HOME nor absolute", "XDG_PICTURES_DIR=\"Bilder\"\n", std::nullopt},
      {"$HOMEWORK is not $HOME", "XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
      {"no quotes", "XDG_PICTURES_DIR=$HOME/Bilder\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picturesDirOfUserDirs(c.text, "/home/kim"), c.folder) << c.name;
  }
}

TEST(PicturesFolder, EnvironmentThenUserDirsThenPictures) {
  using Env = std::map<std::string, std::string>;
  const auto find = [](const Env& env, const std::string& name) -> std::optional<std::string> {
    const auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  };
  const std::string bilder = "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  struct Case {
    const char* name;
    Env env;
    Env files;  // path -> text
    std::optional<std::filesystem::path> folder;
  };
  const Case cases[] = {
      {"the variable wins",
       {{"XDG_PICTURES_DIR", "/media/pics"}, {"HOME", "/home/kim"}},
       {{"/home/kim/.config/user-dirs.dirs", bilder}},
       "/media/pics"},
      {"user-dirs in ~/.config",
       {{"HOME", "/home/kim"}},
       {{"/home/kim/.config/user-dirs.dirs", bilder}},
       "/home/kim/Bilder"},
      {"user-dirs in XDG_CONFIG_HOME",
       {{"HOME", "/home/kim"}, {"XDG_CONFIG_HOME", "/etc/kim"}},
       {{"/etc/kim/user-dirs.dirs", bilder}, {"/home/kim/.config/user-dirs.dirs", ""}},
       "/home/kim/Bilder"},
      {"a relative XDG_CONFIG_HOME is ignored",
       {{"HOME", "/home/kim"}, {"XDG_CONFIG_HOME", "cfg"}},
       {{"cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"/x\""},
        {"/home/kim/.config/user-dirs.dirs", bilder}},
       "/home/kim/Bilder"},
      {"no user-dirs", {{"HOME", "/home/kim"}}, {}, "/home/kim/Pictures"},
      {"user-dirs without the line",
       {{"HOME", "/home/kim"}},
       {{"/home/kim/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"}},
       "/home/kim/Pictures"},
      {"empty variables count as unset",
       {{"XDG_PICTURES_DIR", ""}, {"HOME", "/home/kim"}},
       {},
       "/home/kim/Pictures"},
      {"no home", {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto folder = usersPicturesFolder(
        [&](const char* name) { return find(c.env, name); },
        [&](const std::filesystem::path& path) { return find(c.files, path.string()); });
    EXPECT_EQ(folder, c.folder) << c.name;
  }
}

}  // namespace
}  // namespace cw::sdl
