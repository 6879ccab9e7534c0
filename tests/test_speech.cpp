// The words said aloud with the speak setting on: what the event log's
// `say` lines hold for each screen with words, in each language, and when
// nothing is said.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/catalogue.hpp"
#include "platform/speech.hpp"
#include "scenario.hpp"

namespace cw {
namespace {

// Calibrates with two clicks; the star then rests on the DRAW cell.
constexpr std::string_view kCalibrate = R"(
stick 0 0
wait 4000
click bottom
wait 600
stick 330 210
click bottom
wait 1000
stick 60 46
)";

std::vector<std::string> saidIn(const std::string& language, const std::string& script,
                                bool speak = true) {
  ScenarioOptions options;
  options.beforeRun = [&](Machine& m) {
    m.speech.on = speak;
    m.messages = chooseCatalogue({language});
  };
  const ScenarioResult r = runScenario(std::string(kCalibrate) + script + "\nquit\n", options);
  std::vector<std::string> said;
  for (const std::string& event : r.events()) {
    if (event.starts_with("say ")) said.push_back(event);
  }
  return said;
}

// The steps after calibration that show the screen; its words are the
// last `say` line of the run.
struct Screen {
  const char* name;
  const char* steps;
};
const Screen kFileMenu{"file menu", "stick 180 110\nwait 100\nclick bottom\nwait 1500"};
const Screen kTitle{"title prompt",
                    "stick 180 110\nwait 100\nclick bottom\nwait 1500\nkey 2\nwait 1500"};
// The data disk prompt comes before the load and is answered.
const Screen kNotFound{"file not found",
                       "stick 180 110\nwait 100\nclick bottom\nwait 1500\nkey 2\nwait 1500\n"
                       "key XQZ\nkey <Enter>\nwait 1500\nkey x\nwait 2000"};
const Screen kClearPad{"clear the pad", "stick 110 110\nwait 100\nclick bottom\nwait 1500"};
const Screen kMenuName{"a stamp's name", "stick 60 180\nwait 1500"};

struct Case {
  const Screen& screen;
  const char* language;
  const char* said;
};

const Case kCases[] = {
    {kFileMenu, "en",
     "say en \"FILES. 1. Print the picture. 2. Load a picture. 3. Save the picture. 4. List the "
     "pictures. 5. Back to the menu. Type the number of your choice.\""},
    {kTitle, "en", "say en \"Type the title and press Enter. Your picture title?\""},
    {kTitle, "de", "say de \"Schreib den Namen und drück Enter. Wie heißt dein Bild?\""},
    {kNotFound, "en", "say en \"File X Q Z not found. Try again? Yes or no?\""},
    {kNotFound, "fr", "say fr \"Le dessin X Q Z n'existe pas. On recommence ? Oui ou non ?\""},
    {kNotFound, "es", "say es \"El dibujo X Q Z no existe. ¿Otra vez? ¿Sí o no?\""},
    {kClearPad, "en",
     "say en \"CLEAR THE PAD? Point at YES or NO and press. YES. Clear it. NO. Keep it\""},
    {kMenuName, "en", "say en \"Stamp: star\""},
    {kMenuName, "de", "say de \"Stempel: Stern\""},
    {kMenuName, "fr", "say fr \"Tampon : étoile\""},
    {kMenuName, "es", "say es \"Sello: estrella\""},
};

TEST(Speech, EachScreenIsSaidInTheChildsLanguage) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.screen.name) + ", " + c.language);
    const std::vector<std::string> said = saidIn(c.language, c.screen.steps);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), c.said);
  }
}

TEST(Speech, TheTitleAndCalibrationAreSaidAsTheyAppear) {
  const std::vector<std::string> said = saidIn("en", "wait 100");
  ASSERT_GE(said.size(), 3U);
  EXPECT_EQ(said[0], "say en \"Crayonwhirligig\"");
  EXPECT_EQ(said[1], "say en \"Move joystick to upper left corner and press lower button.\"");
  EXPECT_EQ(said[2], "say en \"Move joystick to lower right corner and press lower button.\"");
}

TEST(Speech, AMenuNameIsSaidOnceAfterTheStarRests) {
  // Moving on before a second has passed says nothing; resting says the
  // name once however long the star stays.
  const std::vector<std::string> said =
      saidIn("en", "wait 500\nstick 269 46\nwait 500\nstick 60 180\nwait 5000");
  ASSERT_EQ(said.size(), 4U);  // the title, the two calibration screens, then the stamp
  EXPECT_EQ(said.back(), "say en \"Stamp: star\"");
}

TEST(Speech, NothingIsSaidWithTheSettingOff) {
  EXPECT_TRUE(saidIn("en", kFileMenu.steps, false).empty());
}

TEST(Speech, TheChildsOwnTypingIsNotReadBack) {
  // The title's letters echo on the screen; only the message after it is said.
  const std::vector<std::string> said = saidIn("en", kNotFound.steps);
  for (const std::string& line : said) EXPECT_EQ(line.find("XQZ"), std::string::npos) << line;
}

TEST(Speech, ASpokenFormNotYetTranslatedIsNeverSaidInEnglish) {
  Catalogue partial = chooseCatalogue({"de"});
  partial.texts.erase(std::string(kSpokenContext) + '\x04' + "Try again? Yes or no?");
  NullHost host;
  Machine m(host);
  m.messages = partial;
  EXPECT_FALSE(spokenForm(m, "Try again? Yes or no?"));
  // The printed German words are said instead.
  const std::string shown(tr(m, "Try again (Y/N)?"));
  EXPECT_EQ(spokenText(m, {{shown, 22, true}}), codePage437ToUtf8(shown));
}

}  // namespace
}  // namespace cw
