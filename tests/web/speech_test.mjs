// The page reads the screen's words aloud: with Read aloud on, each text
// the program shows reaches the browser's speechSynthesis with its
// language, a new one cutting the last; muted, or with no voice for the
// language, nothing is said. The browser's voices are stood in for, so
// the test hears exactly what the page hands over.
//
//   node tests/web/speech_test.mjs SITE

import {
  checks,
  tapPageKey,
  pagePoint,
  serveSite,
  sleep,
  startBrowser,
  testArguments,
} from "./browser.mjs";

const [site] = testArguments("speech_test.mjs", ["SITE"]);
const { check, done } = checks();

// Voices for the languages given; what the page speaks and cancels is kept.
function standInVoices(languages) {
  window.cwSpoken = [];
  const voices = languages.map((lang) => ({ lang, name: lang, localService: true }));
  window.SpeechSynthesisUtterance = function (text) { this.text = text; };
  Object.defineProperty(window, "speechSynthesis", {
    value: {
      getVoices: () => voices,
      cancel: () => window.cwSpoken.push({ cancel: true }),
      speak: (u) => window.cwSpoken.push({ text: u.text, lang: u.lang }),
    },
  });
}

async function tapAt(session, tab, x, y) {
  const p = await pagePoint(tab, x, y);
  await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
  await sleep(100);
  await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

const said = (tab) => tab.evaluate(() => window.cwSpoken.filter((s) => !s.cancel));

const server = await serveSite(site);
const { browser, close } = await startBrowser();
try {
  // A save by touch alone, with Read aloud turned on by a tap on its button.
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1024, height: 640, hasTouch: true });
  await tab.evaluateOnNewDocument(standInVoices, ["en-US", "de-DE"]);
  await tab.goto(server.address);
  await tab.waitForFunction(() => cwPage.firstFrameAt !== null, { timeout: 15000 });
  const session = await tab.createCDPSession();
  check("Read aloud is off at first", (await tab.$eval("#speak", (b) => b.getAttribute("aria-pressed"))) === "false");
  await tab.tap("#speak");
  await sleep(3000);
  await tapAt(session, tab, 0, 0);
  await sleep(800);
  await tapAt(session, tab, 319, 199);
  await sleep(2500);
  await tapAt(session, tab, 196, 116);  // the file menu
  await sleep(2500);
  await tapPageKey(session, tab, "3");
  await sleep(800);
  for (const c of "cat") await tapPageKey(session, tab, c);
  await tapPageKey(session, tab, "Enter");
  await sleep(1500);
  const spoken = await said(tab);
  const texts = spoken.map((s) => s.text);
  check("the calibration words are said in the page's language",
    texts.includes("Move joystick to lower right corner and press lower button.") &&
      spoken.every((s) => s.lang === "en-US"), JSON.stringify(spoken));
  check("the file menu is said as it appears, then the title question",
    texts.some((t) => t.startsWith("FILES. 1. Print the picture.")) &&
      texts.includes("Type the title and press Enter. Your picture title?"), JSON.stringify(texts));
  check("the child's own typing is not read back", !texts.some((t) => t.includes("CAT")), JSON.stringify(texts));
  const cancels = await tab.evaluate(() => window.cwSpoken.filter((s) => s.cancel).length);
  check("each new text cuts the one before", cancels >= spoken.length, `${cancels} cuts for ${spoken.length} texts`);
  check("the button is remembered", (await tab.evaluate(() => localStorage.getItem("crayonwhirligig-speak"))) === "1");

  // Muted, nothing is said; a page without a voice for its language says nothing either.
  await tab.tap("#mute");
  const before = (await said(tab)).length;
  await tapPageKey(session, tab, "x");
  await sleep(2500);
  check("a muted page says nothing", (await said(tab)).length === before);
  await tab.tap("#mute");  // sound on again for the next visit, Read aloud stays on
  await tab.close();

  const voiceless = await browser.newPage();
  await voiceless.setViewport({ width: 1024, height: 640, hasTouch: true });
  await voiceless.evaluateOnNewDocument(standInVoices, ["de-DE"]);
  await voiceless.goto(server.address);
  await voiceless.waitForFunction(() => cwPage.firstFrameAt !== null, { timeout: 15000 });
  await sleep(5000);  // the first calibration words are up
  check("with no voice for its language the page stays silent", (await said(voiceless)).length === 0);
  await voiceless.close();
} finally {
  await close();
  server.close();
}
done();
