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

// Plays the calibration steps and then `script` in one run, and returns its `say` events in the
// order they were logged. The title and the calibration prompts are part of the run, so with
// speech on they come before anything the script causes.
std::vector<std::string> saidIn(const std::string& language, const std::string& script,
                                bool speak = true) {
  // Speech and language are set in `beforeRun`, before the program's first screen. Set any later,
  // the title could go by unsaid or in another language.
  ScenarioOptions options;
  options.beforeRun = [&](Machine& m) {
    m.speech.on = speak;
    m.messages = chooseCatalogue({language});
  };
  // The steps in the `Screen` constants have no line end of their own, so one is added before
  // `quit`. Without it the last step and `quit` would run together into one script line.
  const ScenarioResult r = runScenario(std::string(kCalibrate) + script + "\nquit\n", options);
  std::vector<std::string> said;
  for (const std::string& event : r.events()) {
    // The blank after `say` belongs to the prefix. Other events, such as `beep`, are dropped here,
    // so callers can compare by position.
    if (event.starts_with("say ")) said.push_back(event);
  }
  return said;
}

// The steps after calibration that show the screen; its words are the
// last `say` line of the run.
struct Screen {
  // Appears only in the trace of a failing case and has no effect on the run.
  const char* name;
  // Must end while the screen in question is still the last thing said, because the test looks at
  // the final `say` line alone.
  const char* steps;
};
// The click opens the file menu, and the closing wait gives its words time to be logged before the
// run quits.
const Screen kFileMenu{"file menu", "stick 180 110\nwait 100\nclick bottom\nwait 1500"};
// Goes through the file menu: key 2 is its "Load a picture" entry, which then asks for a title.
// The run stops with the title still untyped.
const Screen kTitle{"title prompt",
                    "stick 180 110\nwait 100\nclick bottom\nwait 1500\nkey 2\nwait 1500"};
// The data disk prompt comes before the load and is answered.
const Screen kNotFound{"file not found",
                       "stick 180 110\nwait 100\nclick bottom\nwait 1500\nkey 2\nwait 1500\n"
                       "key XQZ\nkey <Enter>\nwait 1500\nkey x\nwait 2000"};
// Opens the question and leaves it unanswered, so the question with its two choices is the last
// thing said.
const Screen kClearPad{"clear the pad", "stick 110 110\nwait 100\nclick bottom\nwait 1500"};
// There is no click here, since a name is said for resting alone. The 1500 ms wait is longer than
// the second that the star must stay on a cell.
const Screen kMenuName{"a stamp's name", "stick 60 180\nwait 1500"};
// Stops at the first page without the press that would go on to the next, so the expected words
// end with the request for that press.
const Screen kHelp{"the first hint page", "stick 250 130\nwait 100\nclick bottom\nwait 1500"};

// One screen in one language. `screen` is a reference, so it has to name a constant that outlives
// the table; a temporary in its place would dangle.
struct Case {
  const Screen& screen;
  // Used twice: as the sole language offered to `chooseCatalogue`, and in the failure trace. The
  // same code stands after `say` in the expected line.
  const char* language;
  // The whole event line in UTF-8, quotes included, compared character for character. A change to
  // the punctuation or the order of the parts therefore fails as surely as a changed word. The
  // title typed as XQZ is expected spelled out, as "X Q Z".
  const char* said;
};

// Every screen with words in every language: what a child who cannot
// read hears there.
const Case kCases[] = {
    {kFileMenu, "en",
     "say en \"FILES. 1. Print the picture. 2. Load a picture. 3. Save the picture. 4. List the "
     "pictures. 5. Back to the menu. Type the number of your choice.\""},
    {kFileMenu, "de",
     "say de \"ALBUM. 1. Bild drucken. 2. Bild laden. 3. Bild speichern. 4. Bilder zeigen. 5. "
     "Zurück zum Menü. Tipp die Nummer, die du willst.\""},
    {kFileMenu, "es",
     "say es \"ALBUM. 1. Imprimir el dibujo. 2. Abrir un dibujo. 3. Guardar el dibujo. 4. Ver los "
     "dibujos. 5. Volver al menú. Escribe el número que quieras.\""},
    {kFileMenu, "fr",
     "say fr \"ALBUM. 1. Imprimer le dessin. 2. Ouvrir un dessin. 3. Garder le dessin. 4. Voir les "
     "dessins. 5. Retour au menu. Tape le numéro de ton choix.\""},
    {kFileMenu, "it",
     "say it \"ALBUM. 1. Stampa il disegno. 2. Apri un disegno. 3. Salva il disegno. 4. Vedi i "
     "disegni. 5. Torna al menu. Scrivi il numero che vuoi.\""},
    {kFileMenu, "nl",
     "say nl \"ALBUM. 1. Tekening printen. 2. Tekening openen. 3. Tekening bewaren. 4. Alle "
     "tekeningen. 5. Terug naar het menu. Typ het nummer dat je wilt.\""},
    {kFileMenu, "pt",
     "say pt \"PASTA. 1. Imprimir o desenho. 2. Abrir um desenho. 3. Guardar o desenho. 4. Ver os "
     "desenhos. 5. Voltar ao menu. Escreve o número que queres.\""},
    {kFileMenu, "sv",
     "say sv \"ALBUM. 1. Skriv ut teckningen. 2. Öppna en teckning. 3. Spara teckningen. 4. Visa "
     "teckningarna. 5. Tillbaka till menyn. Skriv numret du vill ha.\""},
    {kTitle, "en", "say en \"Type the title and press Enter. Your picture title?\""},
    {kTitle, "de", "say de \"Schreib den Namen und drück Enter. Wie heißt dein Bild?\""},
    {kTitle, "es", "say es \"Escribe el nombre y pulsa Intro. ¿Cómo se llama tu dibujo?\""},
    {kTitle, "fr", "say fr \"Écris le nom et appuie sur Entrée. Nom de ton dessin ?\""},
    {kTitle, "it", "say it \"Scrivi il nome e premi Invio. Come si chiama?\""},
    {kTitle, "nl", "say nl \"Typ de naam en druk op Enter. Hoe heet je tekening?\""},
    {kTitle, "pt", "say pt \"Escreve o nome e carrega em Enter. Como se chama o desenho?\""},
    {kTitle, "sv", "say sv \"Skriv namnet och tryck på Enter. Vad heter din teckning?\""},
    {kNotFound, "en", "say en \"File X Q Z not found. Try again? Yes or no?\""},
    {kNotFound, "de", "say de \"Bild X Q Z gibt es nicht. Noch mal? Ja oder nein?\""},
    {kNotFound, "es", "say es \"El dibujo X Q Z no existe. ¿Otra vez? ¿Sí o no?\""},
    {kNotFound, "fr", "say fr \"Le dessin X Q Z n'existe pas. On recommence ? Oui ou non ?\""},
    {kNotFound, "it", "say it \"Il disegno X Q Z non c'è. Riproviamo? Sì o no?\""},
    {kNotFound, "nl", "say nl \"Tekening X Q Z is er niet. Nog een keer? Ja of nee?\""},
    {kNotFound, "pt", "say pt \"O desenho X Q Z não existe. Tentar outra vez? Sim ou não?\""},
    {kNotFound, "sv", "say sv \"Teckningen X Q Z finns inte. Försöka igen? Ja eller nej?\""},
    {kClearPad, "en",
     "say en \"CLEAR THE PAD? Point at YES or NO and press. YES. Clear it. NO. Keep it\""},
    {kClearPad, "de",
     "say de \"ALLES WEG? Zeig auf JA oder NEIN und drück. JA. Weg damit. NEIN. Behalten\""},
    {kClearPad, "es", "say es \"¿BORRAR TODO? Señala SI o NO y pulsa. SI. Borrar. NO. No borrar\""},
    {kClearPad, "fr",
     "say fr \"TOUT EFFACER ? Montre OUI ou NON et appuie. OUI. Effacer. NON. Garder\""},
    {kClearPad, "it",
     "say it \"CANCELLO TUTTO? Indica SI o NO e premi. SI. Cancella. NO. Tienilo\""},
    {kClearPad, "nl",
     "say nl \"ALLES WISSEN? Wijs JA of NEE aan en druk. JA. Wissen. NEE. Houden\""},
    {kClearPad, "pt",
     "say pt \"APAGAR TUDO? Aponta para SIM ou NÃO e prime. SIM. Apagar. NÃO. Não apagar\""},
    {kClearPad, "sv",
     "say sv \"RADERA ALLT? Peka på JA eller NEJ och tryck. JA. Radera. NEJ. Behåll\""},
    {kMenuName, "en", "say en \"Stamp: star\""},
    {kMenuName, "de", "say de \"Stempel: Stern\""},
    {kMenuName, "es", "say es \"Sello: estrella\""},
    {kMenuName, "fr", "say fr \"Tampon : étoile\""},
    {kMenuName, "it", "say it \"Timbro: stella\""},
    {kMenuName, "nl", "say nl \"Stempel: ster\""},
    {kMenuName, "pt", "say pt \"Carimbo: estrela\""},
    {kMenuName, "sv", "say sv \"Stämpel: stjärna\""},
    {kHelp, "en",
     "say en \"HELPFUL HINTS. Top. Bottom. Joystick. Top button: flip between the menu and the "
     "Drawing Pad. Bottom button: pick from the menu or place something on the Drawing Pad. Press "
     "the bottom button to go on.\""},
    {kHelp, "de",
     "say de \"GUTE TIPPS. Oben. Unten. Joystick. Oberer Knopf: wechselt zwischen dem Menü und dem "
     "Malblock. Unterer Knopf: wählt im Menü oder setzt etwas auf den Malblock. Drück den unteren "
     "Knopf, dann geht es weiter.\""},
    {kHelp, "es",
     "say es \"BUENOS CONSEJOS. Arriba. Abajo. Palanca. Botón de arriba: cambia entre el menú y la "
     "hoja de dibujo. Botón de abajo: elige en el menú o pon algo en la hoja de dibujo. Pulsa el "
     "botón de abajo para seguir.\""},
    {kHelp, "fr",
     "say fr \"PETITS CONSEILS. Haut. Bas. Manette. Bouton du haut : passe entre le menu et la "
     "feuille à dessin. Bouton du bas : choisit dans le menu ou pose quelque chose sur la feuille "
     "à dessin. Appuie sur le bouton du bas pour continuer.\""},
    {kHelp, "it",
     "say it \"CONSIGLI UTILI. Sopra. Sotto. Joystick. Pulsante in alto: passa tra il menu e il "
     "foglio da disegno. Pulsante in basso: sceglie nel menu o mette qualcosa sul foglio da "
     "disegno. Premi il pulsante in basso per andare avanti.\""},
    {kHelp, "nl",
     "say nl \"HANDIGE TIPS. Boven. Onder. Joystick. Bovenste knop: wisselt tussen het menu en het "
     "tekenblad. Onderste knop: kiest in het menu of zet iets neer op het tekenblad. Druk op de "
     "onderste knop om verder te gaan.\""},
    {kHelp, "pt",
     "say pt \"PEQUENAS DICAS. Cima. Baixo. Joystick. Botão de cima: muda entre o menu e a folha "
     "de desenho. Botão de baixo: escolhe no menu ou põe alguma coisa na folha de desenho. Carrega "
     "no botão de baixo para continuar.\""},
    {kHelp, "sv",
     "say sv \"BRA TIPS. Övre. Nedre. Joystick. Övre knappen: byter mellan menyn och ritblocket. "
     "Nedre knappen: väljer i menyn eller sätter ut något på ritblocket. Tryck på den nedre "
     "knappen för att gå vidare.\""},
};

// Six screens in eight languages make 48 cases, and each is a complete run from calibration on, so
// nothing said in one case can leak into the next.
TEST(Speech, EachScreenIsSaidInTheChildsLanguage) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.screen.name) + ", " + c.language);
    const std::vector<std::string> said = saidIn(c.language, c.screen.steps);
    // `back()` on an empty vector is undefined, so a run that said nothing has to stop the test
    // here.
    ASSERT_FALSE(said.empty());
    // Just the last line counts. The title, the calibration prompts and any screens passed on the
    // way are said earlier in the same run.
    EXPECT_EQ(said.back(), c.said);
  }
}

// Checks the start of the list, where the other tests mostly look at its end. The order matters:
// title first, then the upper left corner, then the lower right.
TEST(Speech, TheTitleAndCalibrationAreSaidAsTheyAppear) {
  const std::vector<std::string> said = saidIn("en", "wait 100");
  // At least three, not exactly three, because the test makes no claim about what follows
  // calibration. The check also protects the indexing below.
  ASSERT_GE(said.size(), 3U);
  EXPECT_EQ(said[0], "say en \"Crayonwhirligig\"");
  EXPECT_EQ(said[1], "say en \"Move joystick to upper left corner and press lower button.\"");
  EXPECT_EQ(said[2], "say en \"Move joystick to lower right corner and press lower button.\"");
}

// Calibration leaves the star on the DRAW cell. It stays there for 500 ms, then 500 ms at 269, 46,
// both too short for a name, and then 5000 ms on the stamp. That long stay must give one line, not
// one for each second.
TEST(Speech, AMenuNameIsSaidOnceAfterTheStarRests) {
  // Moving on before a second has passed says nothing; resting says the
  // name once however long the star stays.
  const std::vector<std::string> said =
      saidIn("en", "wait 500\nstick 269 46\nwait 500\nstick 60 180\nwait 5000");
  ASSERT_EQ(said.size(), 4U);  // the title, the two calibration screens, then the stamp
  EXPECT_EQ(said.back(), "say en \"Stamp: star\"");
}

// Runs the same steps that do produce words with the setting on. The list must be wholly empty, so
// the title and the calibration prompts are silent too.
TEST(Speech, NothingIsSaidWithTheSettingOff) {
  EXPECT_TRUE(saidIn("en", kFileMenu.steps, false).empty());
}

TEST(Speech, TheChildsOwnTypingIsNotReadBack) {
  // The title's letters echo on the screen; only the message after it is said.
  const std::vector<std::string> said = saidIn("en", kNotFound.steps);
  // The message itself spells the title with blanks between the letters, so it does not match
  // here. An unbroken XQZ could come only from the typed text being read out.
  for (const std::string& line : said) EXPECT_EQ(line.find("XQZ"), std::string::npos) << line;
}

// Takes a single spoken form out of the German catalogue and checks both halves of the fallback:
// the lookup reports that there is none, and the spoken text is then built from the printed German
// words.
TEST(Speech, ASpokenFormNotYetTranslatedIsNeverSaidInEnglish) {
  Catalogue partial = chooseCatalogue({"de"});
  // A message with a context is stored under the context, the byte 4 and the English text, as
  // gettext joins them. Erasing that key removes the spoken form and leaves the printed message in
  // place.
  partial.texts.erase(std::string(kSpokenContext) + '\x04' + "Try again? Yes or no?");
  NullHost host;
  Machine m(host);
  m.messages = partial;
  // A false result is what tells the caller to use the printed words. Handing back the English key
  // instead would make a German voice read English.
  EXPECT_FALSE(spokenForm(m, "Try again? Yes or no?"));
  // The printed German words are said instead.
  const std::string shown(tr(m, "Try again (Y/N)?"));
  // Screen text is held in code page 437 while spoken text is UTF-8, so the expected words are
  // converted before they are compared.
  EXPECT_EQ(spokenText(m, {{shown, 22, true}}), codePage437ToUtf8(shown));
}

}  // namespace
}  // namespace cw
