// The browser test of the web build: the site from a local server on
// 127.0.0.1 in headless Chromium, used as a child would with the mouse,
// the keyboard and a finger, and checked against the script host running
// the same session.
//
//   node tests/web/web_test.mjs SITE PROGRAM
//
// SITE is build-web/site, PROGRAM a native build of the program (its
// script host). Prints one line per check and "N passed, M failed".

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import {
  canvasPixels,
  pagePoint,
  rawX,
  rawY,
  serveSite,
  sleep,
  startBrowser,
} from "./browser.mjs";

const [site, program] = process.argv.slice(2).map((p) => resolve(p));
if (process.argv.length < 4) {
  console.error("usage: node web_test.mjs SITE PROGRAM");
  process.exit(2);
}

let passed = 0;
let failed = 0;
function check(name, ok, detail = "") {
  if (ok) {
    ++passed;
    console.log(`ok - ${name}`);
  } else {
    ++failed;
    console.log(`not ok - ${name}${detail ? ": " + detail : ""}`);
  }
}

// ---- the session, as steps that run live and as a script --------------------
// Star positions are the hot spot's screen pixel; the mouse goes to the
// raw reading that puts it there.
const hot = (x, y) => ({ stick: [rawX(x), rawY(y)] });
const bottomClick = { click: "bottom" };
const topClick = { click: "top" };
const wait = (ms) => ({ wait: ms });

const kLineCell = [124, 41];  // the line tool, top row
const kTextCell = [46, 116];  // the text tool, third row
const kDotCell = [196, 41];  // the dot tool, top row
const kLineFrom = [60, 100];
const kLineTo = [200, 100];
const kTextAt = [46, 150];
const kFilesCell = [196, 116];  // the file menu, third row

const calibrate = [
  { stick: [0, 0] }, wait(5000),  // the title stays up while the files load
  bottomClick, wait(500),
  { stick: [319, 199] }, wait(300),
  bottomClick, wait(2500),
];
const drawLine = [
  hot(...kLineCell), wait(300), bottomClick, wait(700),
  topClick, wait(1200),
  hot(...kLineFrom), wait(300), bottomClick, wait(400),
  hot(...kLineTo), wait(400), bottomClick, wait(700),
];
const typeText = [
  topClick, wait(1200),
  hot(...kTextCell), wait(300), bottomClick, wait(700),
  topClick, wait(1200),
  hot(...kTextAt), wait(300), bottomClick, wait(500),
  { key: "Hi" }, wait(500), { key: "<Esc>" }, wait(500),
  hot(200, 40), wait(500),
  topClick, wait(1200),
];

// The file menu: choice 2 loads, 3 saves; the title; then a key for each
// disk prompt (the data disk, then the program disk back).
const fileMenu = (choice, title) => [
  hot(...kFilesCell), wait(300), bottomClick, wait(2500),
  { key: choice }, wait(500),
  { key: title }, wait(300), { key: "<Enter>" }, wait(800),
  { key: "x" }, wait(3000),
  { key: "x" }, wait(2500),
];

// As the script host's steps. A click is held for a tenth of a second, as
// the live mouse holds it.
function scriptOf(steps) {
  const lines = [];
  for (const s of steps) {
    if (s.stick) lines.push(`stick ${s.stick[0]} ${s.stick[1]}`);
    if (s.wait) lines.push(`wait ${s.wait}`);
    if (s.click) lines.push(`press ${s.click}`, "wait 100", `release ${s.click}`);
    if (s.tap) lines.push(`stick ${s.tap[0]} ${s.tap[1]}`, "press bottom", "wait 100", "release bottom");
    if (s.key) lines.push(s.key.startsWith("<") ? `key ${s.key}` : `key "${s.key.replaceAll('"', '""')}"`);
  }
  return lines.join("\n") + "\n";
}

async function runLive(page, steps) {
  for (const s of steps) {
    if (s.stick) {
      const p = await pagePoint(page, ...s.stick);
      await page.mouse.move(p.x, p.y);
    }
    if (s.wait) await sleep(s.wait);
    if (s.click) {
      const button = s.click === "bottom" ? "left" : "right";
      await page.mouse.down({ button });
      await sleep(100);
      await page.mouse.up({ button });
    }
    if (s.tap) {
      const p = await pagePoint(page, ...s.tap);
      await page.touchscreen.touchStart(p.x, p.y);
      await sleep(100);
      await page.touchscreen.touchEnd();
    }
    if (s.key === "<Esc>") await page.keyboard.press("Escape");
    else if (s.key === "<Enter>") await page.keyboard.press("Enter");
    else if (s.key) await page.keyboard.type(s.key);
  }
}

// ---- the screen memory ----------------------------------------------------------
// A dump: the 7-byte memory-image header, then the 16,384 bytes of screen.
function pixelOfDump(dump, x, y) {
  const row = (y % 2) * 8192 + Math.floor(y / 2) * 80;
  const byte = dump[7 + row + Math.floor(x / 4)];
  return (byte >> (6 - 2 * (x % 4))) & 3;
}
// Background 0, palette 1: black, cyan, magenta, light grey.
const kColours = [[0, 0, 0], [0x00, 0xaa, 0xaa], [0xaa, 0x00, 0xaa], [0xaa, 0xaa, 0xaa]];
const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// The script host's screen memory after the steps, with a dump at the end.
function nativeDump(steps) {
  const work = mkdtempSync(join(tmpdir(), "cw-web-native-"));
  try {
    writeFileSync(join(work, "s.script"), scriptOf(steps) + "dump screen.dump\nwait 100\n");
    execFileSync(program, ["--script", "s.script", "--data-disk", "data", "--log", "events.log"],
      { cwd: work, stdio: ["ignore", "ignore", "pipe"] });
    return readFileSync(join(work, "screen.dump"));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// ---- the checks ---------------------------------------------------------------------
const server = await serveSite(site);
const { browser, close } = await startBrowser();
const consoleErrors = [];
async function openPage(script) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 640, hasTouch: true });
  page.on("console", (m) => { if (m.type() === "error") consoleErrors.push(m.text()); });
  page.on("pageerror", (e) => consoleErrors.push(e.message));
  if (script !== undefined) await page.evaluateOnNewDocument((s) => { window.cwScript = s; }, script);
  await page.goto(server.address);
  await page.waitForFunction(() => cwPage.firstFrameAt !== null, { timeout: 15000 });
  return page;
}

try {
  // Live: the mouse calibrates, picks the line tool, flips and draws.
  const page = await openPage();
  await runLive(page, [...calibrate, ...drawLine]);
  let pixel = await canvasPixels(page);
  const lineBad = [];
  for (let x = kLineFrom[0] + 2; x <= kLineTo[0] - 8; ++x) {
    if (!same(pixel(x, kLineFrom[1]), kColours[3])) lineBad.push(x);
  }
  check("the line is drawn on the pad in the drawing colour", lineBad.length === 0,
    `wrong at x ${lineBad.slice(0, 8).join(" ")}`);

  // The star over the pad: some frames catch it drawn, some not. A busy
  // machine may show the same frame several times running, so look for a
  // while before giving up.
  const looks = new Set();
  let samples = 0;
  for (; samples < 100 && looks.size < 2; ++samples) {
    pixel = await canvasPixels(page);
    let look = "";
    for (let y = kLineTo[1] - 6; y <= kLineTo[1] + 6; ++y) {
      for (let x = kLineTo[0] - 6; x <= kLineTo[0] + 6; ++x) look += pixel(x, y).join(",") + ";";
    }
    looks.add(look);
    await sleep(60);
  }
  check("the star flashes", looks.size >= 2, `${looks.size} different looks in ${samples} samples`);

  // The text tool, typed from the keyboard; then a finger picks the dot
  // tool on the menu.
  const touch = [{ tap: [rawX(kDotCell[0]), rawY(kDotCell[1])] }, wait(700),
    hot(300, 140), wait(500)];
  await runLive(page, [...typeText, ...touch]);
  pixel = await canvasPixels(page);
  const expected = nativeDump([...calibrate, ...drawLine, ...typeText, ...touch]);
  // The star flashes where it rests; everything else is as the script host has it.
  const [starX, starY] = [300 - 6, 140 - 6];
  const wrong = [];
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      if (x >= starX - 1 && x < starX + 14 && y >= starY - 1 && y < starY + 14) continue;
      if (!same(pixel(x, y), kColours[pixelOfDump(expected, x, y)])) wrong.push(`${x},${y}`);
    }
  }
  check("after typing and a touch the canvas shows the script host's screen", wrong.length === 0,
    `${wrong.length} pixels differ, first ${wrong.slice(0, 6).join(" ")}`);
  const textInk = (() => {
    let n = 0;
    for (let y = 144; y < 152; ++y) for (let x = 40; x < 56; ++x) n += pixelOfDump(expected, x, y) !== 0;
    return n;
  })();
  check("the typed text is on the pad", textInk > 10, `${textInk} pixels of ink`);
  // The README's picture of the page.
  if (process.env.CW_WEB_SCREENSHOT) await page.screenshot({ path: process.env.CW_WEB_SCREENSHOT });

  // Saved under a title; the browser keeps it over a reload, and the file
  // menu loads it back onto the pad as it was.
  await runLive(page, fileMenu("3", "CAT"));
  const events = await page.evaluate(() => cwPage.events);
  check("the save is in the event log", events.some((e) => / save \/data\/CAT$/.test(e)), events.join(" | "));
  const saved = Buffer.from(await page.evaluate(() => Array.from(Module.FS.readFile("/data/CAT"))));
  await page.reload();
  await page.waitForFunction(() => cwPage.firstFrameAt !== null, { timeout: 15000 });
  const titles = await page.evaluate(() => Module.UTF8ToString(Module._cw_web_saved_pictures()));
  check("after a reload the browser still has the picture", titles.split("\n").includes("CAT"),
    JSON.stringify(titles));
  // Closed with the pad as saved: AUTOSAVE is that same pad.
  const autosave = titles.split("\n").includes("AUTOSAVE")
    ? Buffer.from(await page.evaluate(() => Array.from(Module.FS.readFile("/data/AUTOSAVE"))))
    : Buffer.alloc(0);
  check("the page closed by the reload kept the pad as AUTOSAVE", Buffer.compare(autosave, saved) === 0,
    JSON.stringify(titles));
  // The file cell has no pad of its own: the line tool's cell first.
  await runLive(page, [...calibrate, ...fileMenu("2", "CAT"), hot(...kLineCell), wait(300), bottomClick,
    wait(700), topClick, wait(1200)]);
  pixel = await canvasPixels(page);
  const [starAtX, starAtY] = [kLineCell[0] - 6, kLineCell[1] - 6];
  const differ = [];
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      if (x >= starAtX - 1 && x < starAtX + 14 && y >= starAtY - 1 && y < starAtY + 14) continue;
      if (!same(pixel(x, y), kColours[pixelOfDump(saved, x, y)])) differ.push(`${x},${y}`);
    }
  }
  check("the picture loaded back after the reload is the one saved", differ.length === 0,
    `${differ.length} pixels differ, first ${differ.slice(0, 6).join(" ")}`);

  // The download control's PNG of a saved picture: 1600 x 1200, each screen
  // pixel 5 across and 6 down, in the screen's colours.
  const png = await page.evaluate(() => new Promise((resolve) => {
    cwPage.pictureBlob("CAT", async (blob) => {
      const bitmap = await createImageBitmap(blob);
      const c = document.createElement("canvas");
      c.width = bitmap.width;
      c.height = bitmap.height;
      const g = c.getContext("2d");
      g.drawImage(bitmap, 0, 0);
      const at = (x, y) => Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3));
      resolve({ type: blob.type, w: bitmap.width, h: bitmap.height,
        samples: [[0, 0], [4, 5], [5, 6], [1599, 1199], ...[...Array(60).keys()].map((i) => [300 + 20 * i, 600])]
          .map(([x, y]) => [x, y, at(x, y)]) });
    });
  }));
  const pngWrong = png.samples.filter(([x, y, rgb]) =>
    !same(rgb, kColours[pixelOfDump(saved, Math.floor(x / 5), Math.floor(y / 6))]));
  check("the download of a saved picture is a 4:3 PNG in the screen's colours",
    png.type === "image/png" && png.w === 1600 && png.h === 1200 && pngWrong.length === 0,
    JSON.stringify({ ...png, samples: pngWrong.slice(0, 4) }));

  // Printing, from the file menu: the page goes to the browser's print dialog.
  await runLive(page, [topClick, wait(1200), hot(...kFilesCell), wait(300), bottomClick, wait(2500),
    { key: "1" }, wait(800), { key: "1" }, wait(500), { key: "<Enter>" }, wait(5000),
    { key: "3" }, wait(1500)]);
  const printed = await page.evaluate(() => [cwPage.printed ?? 0, cwPage.events.filter((e) => / print/.test(e))]);
  check("printing opens the page in the browser's print dialog",
    printed[0] === 1 && printed[1].length === 1 && / print the browser's print dialog$/.test(printed[1][0]),
    JSON.stringify(printed));

  // The tab hidden: the program ends as a closed window does, keeping the
  // pad (with a new line) as AUTOSAVE; shown again, it starts afresh.
  await runLive(page, [hot(...kLineCell), wait(300), bottomClick, wait(700), topClick, wait(1200),
    hot(20, 185), wait(300), bottomClick, wait(400), hot(300, 185), wait(400), bottomClick, wait(700)]);
  const setVisibility = (state) => page.evaluate((v) => {
    Object.defineProperty(document, "visibilityState", { value: v, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, state);
  await setVisibility("hidden");
  await sleep(1500);
  const hidden = await page.evaluate(() => [cwPage.programsEnded, Array.from(Module.FS.readFile("/data/AUTOSAVE"))]);
  const keptLine = [...Array(200).keys()].every((i) => pixelOfDump(hidden[1], 50 + i, 185) === 3);
  check("a hidden tab ends the program and keeps the pad as AUTOSAVE", hidden[0] === 1 && keptLine,
    `${hidden[0]} ended, line kept: ${keptLine}`);
  await setVisibility("visible");
  await sleep(1500);
  pixel = await canvasPixels(page);
  const onTitle = !same(pixel(150, 185), kColours[3]);
  check("shown again, the program starts afresh", onTitle);

  // Two tabs at once: what each saves is kept, whichever pushes last.
  const other = await openPage();
  const saveInTab = (tab, name) => tab.evaluate((n) => new Promise((resolve) => {
    Module.FS.writeFile("/data/" + n, new Uint8Array([0xfd, 1, 2, 3]));
    Module.FS.syncfs(false, (err) => resolve(String(err ?? "")));
  }), name);
  await saveInTab(page, "DOG");
  await saveInTab(other, "EMU");
  await other.close();
  const third = await openPage();
  const names = (await third.evaluate(() => Module.FS.readdir("/data"))).filter((n) => !n.startsWith("."));
  check("two tabs saving lose nothing of each other's", ["AUTOSAVE", "CAT", "DOG", "EMU"].every((n) => names.includes(n)),
    names.join(" "));
  await third.close();
  await page.close();

  // The same script on the web host and on the script host: the same
  // screen memory, byte for byte.
  const steps = [...calibrate, ...drawLine, ...typeText];
  const scripted = await openPage(scriptOf(steps) + "dump screen.dump\nwait 100\n");
  await scripted.waitForFunction(() => cwPage.scriptResult !== null, { timeout: 60000 });
  const result = await scripted.evaluate(() => cwPage.scriptResult);
  const webDump = Buffer.from(await scripted.evaluate(() => Array.from(Module.FS.readFile("/screen.dump"))));
  check("a script ends normally on the web host", result.code === 0 && result.failure === "",
    JSON.stringify(result));
  check("the web host and the script host give the same screen memory",
    Buffer.compare(webDump, nativeDump(steps)) === 0);
  await scripted.close();

  check("no errors in the browser console", consoleErrors.length === 0, consoleErrors.join(" | "));
} finally {
  await close();
  await server.close();
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
