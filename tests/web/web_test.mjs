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
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { deflateSync } from "node:zlib";
import omggif from "omggif";
import {
  canvasPixels,
  checks,
  pagePoint,
  readingOf,
  serveSite,
  sleep,
  startBrowser,
  tapPageKey,
  testArguments,
} from "./browser.mjs";

const { GifReader } = omggif;

const [site, program] = testArguments("web_test.mjs", ["SITE", "PROGRAM"]);
const { check, done } = checks();


// ---- the session, as steps that run live and as a script --------------------
// Star positions are the hot spot's screen pixel, where the mouse goes; the
// script host gets the reading the page gives for it.
const hot = (x, y) => ({ stick: [x, y] });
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
    const stick = (p) => `stick ${readingOf(p[0], 320)} ${readingOf(p[1], 200)}`;
    if (s.stick) lines.push(stick(s.stick));
    if (s.wait) lines.push(`wait ${s.wait}`);
    if (s.click) lines.push(`press ${s.click}`, "wait 100", `release ${s.click}`);
    if (s.tap) lines.push(stick(s.tap), "press bottom", "wait 100", "release bottom");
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
function nativeDump(steps, options = []) {
  const work = mkdtempSync(join(tmpdir(), "cw-web-native-"));
  try {
    writeFileSync(join(work, "s.script"), scriptOf(steps) + "dump screen.dump\nwait 100\n");
    execFileSync(program, ["--script", "s.script", "--data-disk", "data", "--log", "events.log", ...options],
      { cwd: work, stdio: ["ignore", "ignore", "pipe"] });
    return readFileSync(join(work, "screen.dump"));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// Waits until `ready()` holds, looking every tenth of a second: false
// after `ms`.
async function waitFor(ready, ms) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
    if (ready()) return true;
  }
  return ready();
}

// A GIF's header, size and frames, each frame as shown (drawn over the ones
// before it) with its delay in hundredths of a second.
function gifFrames(bytes) {
  const reader = new GifReader(new Uint8Array(bytes));
  const shown = new Uint8Array(reader.width * reader.height * 4);
  const frames = [];
  for (let i = 0; i < reader.numFrames(); ++i) {
    reader.decodeAndBlitFrameRGBA(i, shown);
    frames.push({ delay: reader.frameInfo(i).delay, rgba: Uint8Array.from(shown) });
  }
  return { header: bytes.subarray(0, 6).toString("latin1"), width: reader.width, height: reader.height, frames };
}

// The frames of the GIF the desktop's export (the native program's
// --export) makes of the picture NAME among these data disk files.
function exportedGif(files, name) {
  const work = mkdtempSync(join(tmpdir(), "cw-web-export-"));
  try {
    mkdirSync(join(work, "data"));
    for (const [file, bytes] of Object.entries(files)) writeFileSync(join(work, "data", file), bytes);
    execFileSync(program, ["--data-disk", "data", "--export", "out"], { cwd: work, stdio: ["ignore", "ignore", "pipe"] });
    return gifFrames(readFileSync(join(work, "out", name + ".gif")));
  } catch {
    return null;
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// Where two GIFs' frames or their times differ, in words; "" for none.
function gifDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `${a.width}x${a.height} against ${b.width}x${b.height}`;
  if (a.frames.length !== b.frames.length) return `${a.frames.length} frames against ${b.frames.length}`;
  for (const [i, f] of a.frames.entries()) {
    if (f.delay !== b.frames[i].delay) return `frame ${i} shows ${f.delay} cs against ${b.frames[i].delay}`;
    if (Buffer.compare(f.rgba, b.frames[i].rgba) !== 0) return `frame ${i} differs`;
  }
  return "";
}

// ---- the checks ---------------------------------------------------------------------
const server = await serveSite(site);
const { browser, close } = await startBrowser();
const consoleErrors = [];
const consoleWarnings = [];
async function openPage(script, address = server.address, inBrowser = browser) {
  const page = await inBrowser.newPage();
  await page.setViewport({ width: 1024, height: 640, hasTouch: true });
  page.on("console", (m) => {
    if (m.type() === "error") consoleErrors.push(m.text());
    if (m.type() === "warn" || m.type() === "warning") {
      // The error object's own words, not puppeteer's handle of it.
      Promise.all(m.args().map((a) => a.evaluate((v) => String(v && v.name ? v.name + ": " + v.message : v))
        .catch(() => ""))).then((parts) => consoleWarnings.push(parts.join(" ")));
    }
  });
  page.on("pageerror", (e) => consoleErrors.push(e.message));
  if (script !== undefined) await page.evaluateOnNewDocument((s) => { window.cwScript = s; }, script);
  await page.goto(address);
  await page.waitForFunction(() => cwPage.firstFrameAt !== null, { timeout: 15000 });
  // The browser's answer on keeping the pictures for good may bring a
  // notice beside the picture, which lays the picture out anew: pointing
  // waits for it (a page without storage gets no answer).
  await page.waitForFunction(() => cwPage.storageKeptForGood !== undefined, { timeout: 5000 })
    .catch(() => {});
  return page;
}

// What IndexedDB holds for a file of the data disk, read in the page.
const storedFile = (tab, path) => tab.evaluate((p) => new Promise((resolve) => {
  const open = indexedDB.open("/data");
  open.onsuccess = () => {
    const get = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").get(p);
    get.onsuccess = () => { resolve(get.result ? Array.from(get.result.contents) : null); open.result.close(); };
    get.onerror = () => resolve(null);
  };
  open.onerror = () => resolve(null);
}), path);
// Fingers on the page through the browser's own touch input: each point a
// screen pixel, the touch points that stay down after the event.
async function fingers(session, tab, type, points) {
  const touchPoints = [];
  for (const [i, [x, y]] of points.entries()) {
    const p = await pagePoint(tab, x, y);
    touchPoints.push({ x: p.x, y: p.y, id: i + 1 });
  }
  await session.send("Input.dispatchTouchEvent", { type, touchPoints });
}
// A tap of one finger, or of two side by side, held for a tenth of a second.
async function tap(session, tab, x, y, two = false, ms = 100) {
  const points = two ? [[x, y], [x + 30, y]] : [[x, y]];
  await fingers(session, tab, "touchStart", points);
  await sleep(ms);
  await fingers(session, tab, "touchEnd", []);
}
// The pixels of two canvases that differ, outside the boxes given.
function differences(a, b, skip = []) {
  const out = [];
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      if (skip.some(([x0, y0, x1, y1]) => x >= x0 && x < x1 && y >= y0 && y < y1)) continue;
      if (!same(a(x, y), b(x, y))) out.push(`${x},${y}`);
    }
  }
  return out;
}
// Round the star a finger left at screen pixel (x, y).
const starBox = (x, y) => [x - 12, y - 12, x + 14, y + 14];
const inkNear = (px, x, y) => [...Array(9).keys()].some((i) => [...Array(9).keys()].some((j) =>
  !same(px(x - 4 + i, y - 4 + j), kColours[0])));

const reloaded = async (tab) => {
  await tab.reload();
  await tab.waitForFunction(() => cwPage.firstFrameAt !== null, { timeout: 30000 });
};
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
  const touch = [{ tap: kDotCell }, wait(700),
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

  // How CAT was drawn (the line, the text and the finger's pick above,
  // kept beside the picture over the reload): the download control lists
  // it under the picture, and the entry, clicked, downloads an animated GIF
  // that ends on the picture and plays as the desktop's export of the same
  // making-of does.
  const downloads = mkdtempSync(join(tmpdir(), "cw-web-downloads-"));
  const browserSession = await browser.target().createCDPSession();
  await browserSession.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  const panelEntries = async () => {
    await page.click("#download");
    await page.waitForSelector("#pictures.open");
    return page.evaluate(() => Array.from(document.querySelectorAll("#pictures button"),
      (b) => b.getAttribute("aria-label") || b.textContent));
  };
  const entries = await panelEntries();
  const catAt = entries.indexOf("CAT");
  check("the download control lists how a saved picture was drawn, under the picture",
    catAt >= 0 && entries[catAt + 1] === "CAT: how it was drawn", entries.join(" | "));
  const gifPath = join(downloads, "cat.gif");
  if (catAt >= 0) await page.click(`#pictures button:nth-child(${catAt + 2})`);
  const gotGif = await waitFor(() => existsSync(gifPath) && readFileSync(gifPath).length > 0, 15000);
  const webGif = gotGif ? gifFrames(readFileSync(gifPath)) : null;
  const gifAtEnd = webGif ? webGif.frames.at(-1).rgba : null;
  const endWrong = [];
  if (gifAtEnd) {
    for (let y = 0; y < 480; ++y) {
      for (let x = 0; x < 640; ++x) {
        const at = 4 * (y * 640 + x);
        const want = kColours[pixelOfDump(saved, Math.floor(x / 2), Math.floor(y * 200 / 480))];
        if (!same([gifAtEnd[at], gifAtEnd[at + 1], gifAtEnd[at + 2]], want)) endWrong.push(`${x},${y}`);
      }
    }
  }
  check("the download of how it was drawn is an animated GIF of 640 x 480 that ends on the picture",
    webGif !== null && webGif.header === "GIF89a" && webGif.width === 640 && webGif.height === 480 &&
      webGif.frames.length > 1 && gifAtEnd !== null && endWrong.length === 0,
    webGif ? `${webGif.header} ${webGif.width}x${webGif.height}, ${webGif.frames.length} frames, ` +
      `${endWrong.length} pixels of the last differ, first ${endWrong.slice(0, 6).join(" ")}` : "no cat.gif downloaded");
  // The desktop's export of the same picture and making-of.
  const catMakingOf = Buffer.from(await page.evaluate(() => Array.from(Module.FS.readFile("/data/CAT.MKO"))));
  const desktopGif = exportedGif({ CAT: saved, "CAT.MKO": catMakingOf }, "CAT");
  const unlike = webGif && desktopGif ? gifDifference(webGif, desktopGif) : "a GIF is missing";
  check("the browser's GIF shows the desktop's frames for the same times", unlike === "", unlike);

  // A making-of that is damaged or hostile gets no entry, and is not made
  // into a GIF when asked for all the same; its picture still downloads.
  const otherPicture = Buffer.from(saved);
  otherPicture[7 + 100] ^= 0xff;
  const stream = catMakingOf.subarray(5);
  const header = catMakingOf.subarray(0, 5);
  const hostile = {
    CUT: [saved, catMakingOf.subarray(0, catMakingOf.length - 3)],
    TWICE: [saved, Buffer.concat([catMakingOf, stream])],
    BOMB: [saved, Buffer.concat([header, deflateSync(Buffer.alloc(17 << 20), { level: 9 })])],
    JUNK: [saved, Buffer.from("CWMO\x01 not a stream at all")],
    NEWER: [saved, Buffer.concat([Buffer.from("CWMO\x07"), stream])],
    OTHER: [otherPicture, catMakingOf],
  };
  await page.evaluate((files) => {
    for (const [name, [picture, makingOf]] of Object.entries(files)) {
      Module.FS.writeFile("/data/" + name, new Uint8Array(picture));
      Module.FS.writeFile("/data/" + name + ".MKO", new Uint8Array(makingOf));
    }
  }, Object.fromEntries(Object.entries(hostile).map(([n, [a, b]]) => [n, [Array.from(a), Array.from(b)]])));
  const withHostile = await panelEntries();
  const refused = await page.evaluate((names) => Promise.all(names.map((n) => new Promise((resolve) => {
    cwPage.gifBlob(n, (gif) => cwPage.pictureBlob(n, (png) => resolve([n, gif === null, png !== null])));
  }))), Object.keys(hostile));
  const wronglyTaken = refused.filter(([n, noGif, png]) => !noGif || !png || !withHostile.includes(n) ||
    withHostile.includes(`${n}: how it was drawn`));
  check("a damaged or hostile making-of gets no GIF, and its picture still downloads",
    wronglyTaken.length === 0 && withHostile.includes("CAT: how it was drawn"),
    JSON.stringify({ wronglyTaken, withHostile }));
  await page.click("#download");
  await page.evaluate((names) => {
    for (const n of names) {
      Module.FS.unlink("/data/" + n);
      Module.FS.unlink("/data/" + n + ".MKO");
    }
  }, Object.keys(hostile));
  await browserSession.send("Browser.setDownloadBehavior", { behavior: "default" });
  await browserSession.detach();
  rmSync(downloads, { recursive: true, force: true });
  await runLive(page, [hot(...kLineCell), wait(300)]);  // the mouse back where the star was

  // Printing, from the file menu: the page goes to the browser's print dialog.
  await runLive(page, [topClick, wait(1200), hot(...kFilesCell), wait(300), bottomClick, wait(2500),
    { key: "1" }, wait(800), { key: "1" }, wait(500), { key: "<Enter>" }, wait(5000),
    { key: "3" }, wait(1500)]);
  const printed = await page.evaluate(() => [cwPage.printed ?? 0, cwPage.events.filter((e) => / print/.test(e))]);
  check("printing opens the page in the browser's print dialog",
    printed[0] === 1 && printed[1].length === 1 && / print the browser's print dialog$/.test(printed[1][0]),
    JSON.stringify(printed));

  // Fingers as in the window: on the menu a tap picks the freehand tool and
  // a two-finger tap is the top button; on the pad a finger put down after
  // a lift draws only where it lands, never a line from where the star was.
  const touchInput = await page.createCDPSession();
  const kDrawCell = [52, 41];
  await tap(touchInput, page, ...kDrawCell);
  await sleep(700);
  const menuBefore = await canvasPixels(page);
  await tap(touchInput, page, 160, 150, true);
  await sleep(1200);
  pixel = await canvasPixels(page);
  check("a two-finger tap on the menu flips to the pad",
    [...Array(100).keys()].every((i) => same(pixel(kLineFrom[0] + 10 + i, kLineFrom[1]), kColours[3])));
  await sleep(300);
  await tap(touchInput, page, 60, 160, false, 300);
  await sleep(600);
  await tap(touchInput, page, 260, 160, false, 300);
  await sleep(600);
  if (process.env.CW_WEB_SHOTS) await page.screenshot({ path: join(process.env.CW_WEB_SHOTS, "taps.png") });
  pixel = await canvasPixels(page);
  const between = [...Array(150).keys()].filter((i) => !same(pixel(85 + i, 159), kColours[0]) ||
    !same(pixel(85 + i, 161), kColours[0]));
  check("a new finger after a lift draws where it lands, not a line from the star",
    between.length === 0 && inkNear(pixel, 60, 160) && inkNear(pixel, 260, 160),
    `${between.length} pixels drawn between the taps`);
  await tap(touchInput, page, 160, 150, true);
  await sleep(1200);
  const menuAfter = await canvasPixels(page);
  const menuDiffers = differences(menuBefore, menuAfter, [starBox(...kDrawCell), starBox(160, 150)]);
  check("a two-finger tap on the pad flips back to the menu", menuDiffers.length === 0,
    `${menuDiffers.length} pixels differ, first ${menuDiffers.slice(0, 6).join(" ")}`);
  await touchInput.detach();

  // The tab really hidden (another tab brought to the front): the pad, with
  // a new line, is kept as AUTOSAVE at once, but the program goes on; shown
  // again, the child is where they were and draws on without calibrating.
  await runLive(page, [hot(...kLineCell), wait(300), bottomClick, wait(700), topClick, wait(1200),
    hot(20, 185), wait(300), bottomClick, wait(400), hot(300, 185), wait(400), bottomClick, wait(700)]);
  const cover = await browser.newPage();
  await cover.bringToFront();
  await sleep(1500);
  const hiddenAutosave = await storedFile(page, "/data/AUTOSAVE");
  const keptLine = hiddenAutosave !== null &&
    [...Array(200).keys()].every((i) => pixelOfDump(hiddenAutosave, 50 + i, 185) === 3);
  const whileHidden = await page.evaluate(() => [document.visibilityState, cwPage.programsEnded, cwPage.framesShown]);
  await sleep(1000);
  const stillHidden = await page.evaluate(() => cwPage.framesShown);
  check("a hidden tab keeps the pad as AUTOSAVE in the browser's storage at once", keptLine &&
    whileHidden[0] === "hidden", JSON.stringify(whileHidden));
  check("a hidden tab goes on, drawing nothing", whileHidden[1] === 0 && stillHidden === whileHidden[2],
    `${whileHidden[1]} ended, ${stillHidden - whileHidden[2]} frames drawn while hidden`);
  await page.bringToFront();
  await cover.close();
  await runLive(page, [wait(300), hot(20, 170), wait(300), bottomClick, wait(400), hot(300, 170), wait(400),
    bottomClick, wait(700)]);
  pixel = await canvasPixels(page);
  const bothLines = [...Array(200).keys()].every((i) =>
    same(pixel(50 + i, 185), kColours[3]) && same(pixel(50 + i, 170), kColours[3]));
  check("shown again, the same pad and tool draw on at once", bothLines &&
    (await page.evaluate(() => cwPage.programsEnded)) === 0);

  // No mouse at all: the arrow keys move the star through the calibration
  // (the program reads no keys there) and Page Down is the bottom button.
  const keysOnly = await openPage();
  const holdKeys = async (keys, ms) => {
    for (const k of keys) await keysOnly.keyboard.down(k);
    await sleep(ms);
    for (const k of keys) await keysOnly.keyboard.up(k);
  };
  await sleep(5000);
  await holdKeys(["ArrowLeft", "ArrowUp"], 3500);
  await keysOnly.keyboard.press("PageDown", { delay: 100 });
  await sleep(500);
  await holdKeys(["ArrowRight", "ArrowDown"], 4000);
  await keysOnly.keyboard.press("PageDown", { delay: 100 });
  await sleep(2500);
  const byKeys = await canvasPixels(keysOnly);
  const calibratedDump = nativeDump(calibrate);
  const byMouse = (x, y) => kColours[pixelOfDump(calibratedDump, x, y)];
  const keysDiffer = differences(byKeys, byMouse, [[290, 170, 320, 200]]);
  check("the keyboard alone calibrates and brings up the menu", keysDiffer.length === 0,
    `${keysDiffer.length} pixels differ from the mouse's calibration, first ${keysDiffer.slice(0, 6).join(" ")}`);
  // The page's own controls from the keyboard: Tab goes through each of
  // them and past the top button, and Enter works the one focused.
  const focused = [];
  for (let i = 0; i < 7; ++i) {
    await keysOnly.keyboard.press("Tab");
    focused.push(await keysOnly.evaluate(() => document.activeElement?.id || document.activeElement?.tagName));
  }
  const topAt = focused.indexOf("top");
  check("Tab goes through the page's controls and does not stick on the top button",
    ["fullscreen", "mute", "keyboard", "download"].every((id) => focused.includes(id)) && topAt >= 0 &&
    focused[topAt + 1] !== "top", focused.join(" "));
  await keysOnly.focus("#mute");
  const mutedBefore = await keysOnly.evaluate(() => document.getElementById("mute").getAttribute("aria-pressed"));
  await keysOnly.keyboard.press("Enter");
  await keysOnly.focus("#keyboard");
  await keysOnly.keyboard.press(" ");
  const afterKeys = await keysOnly.evaluate(() => [document.getElementById("mute").getAttribute("aria-pressed"),
    cwPage.keysShown()]);
  await keysOnly.focus("#mute");
  await keysOnly.keyboard.press("Enter");  // the sound back on, for the pages after
  check("Enter and Space work the focused control", afterKeys[0] !== mutedBefore && afterKeys[1] === true,
    JSON.stringify([mutedBefore, ...afterKeys]));
  await keysOnly.close();

  // A tablet with no keyboard: fingers alone calibrate, draw, save, list and
  // load on the file menu, and type on the pad, with the page's own keys,
  // which come up by themselves while the program waits for typed keys.
  const tablet = await openPage();
  const fingersOnly = await tablet.createCDPSession();
  const tapAt = (x, y, two = false, ms = 100) => tap(fingersOnly, tablet, x, y, two, ms);
  const tapKey = (name) => tapPageKey(fingersOnly, tablet, name);
  const typeOnKeys = async (text) => { for (const c of text) await tapKey(c); };
  const keysUp = () => tablet.evaluate(() => cwPage.keysShown());
  // The top button (a two-finger tap) goes from the menu to the pad and back.
  const flipByTwoFingers = async () => {
    await tapAt(160, 150, true);
    await sleep(1200);
  };
  // On the file menu: the choice (3 save, 2 load) and the title typed on the
  // page's keys, then any key past the data-disk and program-disk prompts.
  const titleByTaps = async (choice, title) => {
    await typeOnKeys(choice);
    await sleep(500);
    await typeOnKeys(title);
    await tapKey("Enter");
    await sleep(800);
    await tapKey("x");
    await sleep(3000);
    await tapKey("x");
    await sleep(2500);
  };
  // LINE picked on the menu, and on the pad a line at row y drawn by two taps.
  const lineByTaps = async (y) => {
    await tapAt(...kLineCell);
    await sleep(700);
    await flipByTwoFingers();
    await tapAt(60, y);
    await sleep(400);
    await tapAt(200, y);
    await sleep(700);
    await flipByTwoFingers();
  };
  await sleep(5000);
  await tapAt(0, 0);
  await sleep(500);
  await tapAt(319, 199);
  await sleep(2500);
  const keysOnMenu = await keysUp();
  await lineByTaps(100);
  await tapAt(...kFilesCell);
  await sleep(2500);
  const keysOnFileMenu = await keysUp();
  await titleByTaps("3", "cat");
  const tabletCat = await storedFile(tablet, "/data/CAT");
  check("the page's keys come up on the file menu, not on the menu, and save by touch alone",
    !keysOnMenu && keysOnFileMenu && tabletCat !== null && !(await keysUp()),
    JSON.stringify({ keysOnMenu, keysOnFileMenu, saved: tabletCat !== null }));
  // A second line on the pad, then the list and the load: the pad is CAT again.
  await lineByTaps(150);
  await tapAt(...kFilesCell);
  await sleep(2500);
  await typeOnKeys("4");
  await sleep(800);
  await tapKey("x");
  await sleep(2500);
  const listed = await canvasPixels(tablet);
  let listInk = 0;
  for (let y = 0; y < 200; ++y) for (let x = 0; x < 320; ++x) listInk += !same(listed(x, y), kColours[0]);
  await tapKey("x");
  await sleep(2500);
  await titleByTaps("2", "cat");
  await tapAt(...kLineCell);
  await sleep(700);
  await flipByTwoFingers();
  const loaded = await canvasPixels(tablet);
  // A finger's line lands on the row touched.
  const lineNear = (y) => [y].find((row) =>
    [...Array(100).keys()].every((i) => same(loaded(75 + i, row), kColours[3])));
  const firstLine = lineNear(100) !== undefined;
  const secondGone = lineNear(150) === undefined &&
    [...Array(60).keys()].every((i) => same(loaded(75 + i, 150), kColours[0]));
  check("a list and a load by touch alone bring back the picture saved", listInk > 300 && firstLine && secondGone,
    JSON.stringify({ listInk, firstLine, secondGone }));
  // The text tool, typed on the page's keys.
  await tapAt(160, 150, true);
  await sleep(1200);
  await tapAt(...kTextCell);
  await sleep(700);
  await tapAt(160, 150, true);
  await sleep(1200);
  await tapAt(...kTextAt);
  await sleep(800);
  const keysForText = await keysUp();
  await tapKey("Shift");
  await typeOnKeys("h");
  await typeOnKeys("i");
  await sleep(300);
  const typed = await canvasPixels(tablet);
  let keyedInk = 0;
  for (let y = kTextAt[1] - 8; y < kTextAt[1] + 8; ++y) {
    for (let x = kTextAt[0] - 10; x < kTextAt[0] + 20; ++x) keyedInk += !same(typed(x, y), kColours[0]);
  }
  await tapKey("Escape");
  await sleep(800);
  check("on the pad the text tool brings the page's keys up and types what they say",
    keysForText && keyedInk > 10 && !(await keysUp()), JSON.stringify({ keysForText, keyedInk }));
  if (process.env.CW_WEB_SHOTS) await tablet.screenshot({ path: join(process.env.CW_WEB_SHOTS, "tablet.png") });
  await fingersOnly.detach();
  await tablet.close();

  // Calibrated at the corners, by clicks or by taps, the star's hot spot is
  // on the pixel pointed at from edge to edge: the dot tool at nine points
  // sets those pixels and none beside them.
  const kNinePoints = [[1, 1], [160, 1], [318, 1], [1, 100], [160, 100], [318, 100], [1, 198], [160, 198], [318, 198]];
  const dotsOff = (px) => kNinePoints.filter(([x, y]) => same(px(x, y), kColours[0]) ||
    [[-1, 0], [1, 0], [0, -1], [0, 1]].some(([dx, dy]) => !same(px(x + dx, y + dy), kColours[0])))
    .map((p) => p.join(","));
  const byClicks = await openPage();
  await runLive(byClicks, [...calibrate, hot(...kDotCell), wait(300), bottomClick, wait(700), topClick, wait(1200),
    ...kNinePoints.flatMap((p) => [hot(...p), wait(200), bottomClick, wait(200)]), hot(160, 50), wait(500)]);
  const clickedOff = dotsOff(await canvasPixels(byClicks));
  check("calibrated by clicks, the mouse's click sets the pixel under it at nine points", clickedOff.length === 0,
    `wrong at ${clickedOff.join(" ")}`);
  // With no touch in this visit the page's keys stay down on the file menu,
  // and the Keyboard button brings them all the same.
  await runLive(byClicks, [topClick, wait(1200), hot(...kFilesCell), wait(300), bottomClick, wait(2500)]);
  const keysByThemselves = await byClicks.evaluate(() => cwPage.keysShown());
  await byClicks.click("#keyboard");
  const keysByButton = await byClicks.evaluate(() => cwPage.keysShown());
  check("the page's keys come up by themselves only after a touch; the Keyboard button brings them",
    !keysByThemselves && keysByButton, JSON.stringify({ keysByThemselves, keysByButton }));
  await byClicks.close();

  // A finger's stroke draws from where it went down, at a child's speeds
  // and in quick pairs, with the touch events as a touch screen sends them.
  const strokes = await openPage();
  const strokeInput = await strokes.createCDPSession();
  const touchAt = async (type, points) => {
    const touchPoints = [];
    for (const [i, [x, y]] of points.entries()) {
      const p = await pagePoint(strokes, x, y);
      touchPoints.push({ x: p.x, y: p.y, id: i + 1 });
    }
    await strokeInput.send("Input.dispatchTouchEvent", { type, touchPoints });
  };
  const tapHere = async (x, y, two = false) => {
    await touchAt("touchStart", two ? [[x, y], [x + 30, y]] : [[x, y]]);
    await sleep(100);
    await touchAt("touchEnd", []);
  };
  // Along row y from x0, `length` pixels at `speed` pixels a second, a
  // touch event every 16 ms.
  const stroke = async (x0, y, length, speed) => {
    await touchAt("touchStart", [[x0, y]]);
    const start = Date.now();
    for (let done = false; !done;) {
      await sleep(16);
      const x = Math.min(x0 + length, x0 + Math.round(((Date.now() - start) * speed) / 1000));
      done = x === x0 + length;
      await touchAt("touchMove", [[x, y]]);
    }
    await touchAt("touchEnd", []);
  };
  await sleep(5000);
  await tapHere(0, 0);
  await sleep(500);
  await tapHere(319, 199);
  await sleep(2500);
  await tapHere(...kDotCell);
  await sleep(700);
  await tapHere(160, 150, true);
  await sleep(1200);
  for (const p of kNinePoints) {
    await tapHere(...p);
    await sleep(200);
  }
  await tapHere(160, 50, true);  // back to the menu, the star off the points
  await sleep(1200);
  await tapHere(160, 50, true);
  await sleep(1200);
  const tappedOff = dotsOff(await canvasPixels(strokes));
  check("calibrated by taps, a finger's tap sets the pixel under it at nine points", tappedOff.length === 0,
    `wrong at ${tappedOff.join(" ")}`);
  await tapHere(160, 50, true);
  await sleep(1200);
  await tapHere(...kDrawCell);
  await sleep(700);
  await tapHere(160, 150, true);
  await sleep(1200);
  // The first column lit on row y at or after x - 10 (none: -1).
  const inkFrom = (px, x, y) => {
    for (let i = x - 10; i < x + 200; ++i) if (!same(px(i, y), kColours[0])) return i;
    return -1;
  };
  const kSpeeds = [100, 400, 1250, 2500];
  for (const [i, speed] of kSpeeds.entries()) {
    await stroke(40, 20 + 12 * i, 120, speed);
    await sleep(300);
  }
  // Quick pairs: the second stroke put down 40 ms after the first is lifted.
  for (const [i, speed] of [1250, 2500].entries()) {
    await stroke(40, 80 + 24 * i, 100, speed);
    await sleep(40);
    await stroke(180, 92 + 24 * i, 100, speed);
    await sleep(300);
  }
  // A two-finger tap whose first finger slides a little first: no ink.
  await touchAt("touchStart", [[200, 170]]);
  await touchAt("touchMove", [[230, 170]]);
  await touchAt("touchStart", [[230, 170], [260, 170]]);
  await sleep(100);
  await touchAt("touchEnd", []);
  await sleep(1200);
  await tapHere(160, 50, true);  // from the menu it went to, the pad again without the star on it
  await sleep(1200);
  if (process.env.CW_WEB_SHOTS) await strokes.screenshot({ path: join(process.env.CW_WEB_SHOTS, "strokes.png") });
  const drawn = await canvasPixels(strokes);
  const starts = [
    ...kSpeeds.map((v, i) => [`${v} px/s`, 40, 20 + 12 * i]),
    ["a quick pair's first, 1250 px/s", 40, 80], ["its second", 180, 92],
    ["a quick pair's first, 2500 px/s", 40, 104], ["its second", 180, 116],
  ].map(([what, x, y]) => [what, x, inkFrom(drawn, x, y)]);
  const late = starts.filter(([, x, from]) => from < 0 || Math.abs(from - x) > 2);
  check("a finger's stroke starts its ink within 2 px of where it went down, at 100 to 2500 px/s and in quick pairs",
    late.length === 0, late.map(([what, x, from]) => `${what}: from ${from}, not ${x}`).join("; "));
  const joined = [...Array(30).keys()].filter((i) => [86, 110].some((y) => !same(drawn(150 + i, y), kColours[0])));
  const twoFingerInk = [...Array(50).keys()].filter((i) => !same(drawn(205 + i, 170), kColours[0]));
  check("quick strokes stay apart and a two-finger tap draws nothing", joined.length === 0 && twoFingerInk.length === 0,
    `${joined.length} pixels between a pair, ${twoFingerInk.length} under the two-finger tap`);
  await strokeInput.detach();
  await strokes.close();

  // A notice for the grown-ups stands beside the picture in landscape and
  // above it in portrait, never over it, and a tap puts it away; one the
  // browser can remember is told on one visit only.
  const noticed = await openPage();
  const noticeInput = await noticed.createCDPSession();
  const overlap = [];
  for (const [shape, width, height] of [["landscape", 1024, 640], ["portrait", 640, 1024]]) {
    await noticed.setViewport({ width, height, hasTouch: true });
    await noticed.evaluate(() => cwPage.tell("This browser may clear the saved pictures, a notice for the test " +
      Math.random(), 0));
    await sleep(300);
    const boxes = await noticed.evaluate(() => [document.getElementById("notice"), document.getElementById("screen")]
      .map((e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; }));
    const [n, c] = boxes;
    if (n[2] <= n[0] || !(n[2] <= c[0] || c[2] <= n[0] || n[3] <= c[1] || c[3] <= n[1])) overlap.push(shape);
    if (process.env.CW_WEB_SHOTS) await noticed.screenshot({ path: join(process.env.CW_WEB_SHOTS, `notice-${shape}.png`) });
    const at = { x: (n[0] + n[2]) / 2, y: (n[1] + n[3]) / 2 };
    await noticeInput.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ ...at, id: 1 }] });
    await noticeInput.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await sleep(300);
    if (!(await noticed.evaluate(() => document.getElementById("notice").hidden))) overlap.push(`${shape}: not put away`);
  }
  const toldOnce = [];
  const nextVisit = await openPage();
  for (const tab of [noticed, nextVisit]) {
    toldOnce.push(await tab.evaluate(() => {
      cwPage.tell("Told on one visit only", 0, "test-once");
      const n = document.getElementById("notice");
      return !n.hidden && n.textContent === "Told on one visit only";
    }));
  }
  await nextVisit.close();
  check("a notice stands outside the picture, goes at a tap, and a remembered one is told once",
    overlap.length === 0 && toldOnce[0] && !toldOnce[1], JSON.stringify({ overlap, toldOnce }));
  await noticeInput.detach();
  await noticed.close();

  // Two tabs at once: what each saves is kept, whichever pushes last.
  const other = await openPage();
  const saveInTab = (tab, name) => tab.evaluate((n) => new Promise((resolve) => {
    Module.FS.writeFile("/data/" + n, new Uint8Array([0xfd, 1, 2, 3]));
    Module.FS.syncfs(false, (err) => resolve(String(err ?? "")));
  }), name);
  await saveInTab(page, "DOG");
  await saveInTab(other, "EMU");
  // Saved in the other tab: back in this one, it is found without a reload.
  await page.bringToFront();
  const seen = await page.waitForFunction(() => Module.FS.readdir("/data").includes("EMU"), { timeout: 5000 })
    .then(() => true, () => false);
  check("a picture saved in another tab is on this tab's disk without a reload", seen &&
    (await page.evaluate(() => Module.UTF8ToString(Module._cw_web_saved_pictures()))).split("\n").includes("CAT"));
  await other.close();
  const third = await openPage();
  const names = (await third.evaluate(() => Module.FS.readdir("/data"))).filter((n) => !n.startsWith("."));
  check("two tabs saving lose nothing of each other's", ["AUTOSAVE", "CAT", "DOG", "EMU"].every((n) => names.includes(n)),
    names.join(" "));
  // Two tabs saving at once as the drive saves (a temporary, then the
  // picture under its title), each reading the other's saves in as they
  // come, and a tab opened just after: no refresh fails.
  const warnedBefore = consoleWarnings.length;
  const racing = [await openPage(), await openPage()];
  const savesInRow = (tab, prefix) => tab.evaluate(async (pre) => {
    const sync = () => new Promise((resolve) => Module.FS.syncfs(false, resolve));
    for (let i = 0; i < 12; ++i) {
      Module.FS.writeFile(`/data/.cw-save-${pre}${i}`, new Uint8Array([0xfd, i]));
      await sync();
      Module.FS.rename(`/data/.cw-save-${pre}${i}`, `/data/${pre}${i}`);
      await sync();
    }
  }, prefix);
  await Promise.all([savesInRow(racing[0], "RA"), savesInRow(racing[1], "RB")]);
  const justAfter = await openPage();
  const raced = [...Array(12).keys()].flatMap((i) => [`RA${i}`, `RB${i}`]);
  const allThere = await justAfter.waitForFunction((want) => want.every((n) => Module.FS.readdir("/data").includes(n)),
    { timeout: 5000 }, raced).then(() => true, () => false);
  await sleep(1000);
  const refreshFailures = consoleWarnings.slice(warnedBefore).filter((w) => /afresh|TypeError/.test(w));
  check("two tabs saving at once and a tab opened just after read the disk afresh without an error",
    allThere && refreshFailures.length === 0, JSON.stringify({ allThere, refreshFailures: refreshFailures.slice(0, 3) }));
  for (const tab of [...racing, justAfter]) await tab.close();
  // Offline after the first visit: the service worker has the whole site.
  await third.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await third.setOfflineMode(true);
  await third.reload();
  const offline = await third.waitForFunction(() => cwPage.firstFrameAt !== null, { timeout: 15000 })
    .then(() => true, () => false);
  const manifest = await third.evaluate(() => fetch("manifest.webmanifest").then((r) => r.json()));
  check("after one visit the site starts offline and is installable",
    offline && manifest.name === "Crayonwhirligig" && manifest.icons.some((i) => i.sizes === "256x256"));
  await third.setOfflineMode(false);
  // The browser's own print (as from Ctrl+P) has the picture, not a blank page.
  await third.pdf();
  const printout = await third.evaluate(() => {
    const img = document.querySelector("#printout img");
    return { src: img.src.slice(0, 22), w: img.naturalWidth, h: img.naturalHeight };
  });
  check("the browser's print shows the picture", printout.src === "data:image/png;base64," &&
    printout.w === 1600 && printout.h === 1200, JSON.stringify(printout));
  await third.close();
  await page.close();

  // A new version of the site (its service worker changed) replaces the old
  // one's files on the next visits; the pictures stay.
  const versions = new Map();
  const updated = await serveSite(site, { replaced: versions });
  const visit = await openPage(undefined, updated.address);
  await visit.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await saveInTab(visit, "OLD");
  const oldCaches = await visit.evaluate(() => caches.keys());
  const sw = readFileSync(join(site, "sw.js"), "utf8");
  versions.set("sw.js", sw.replace(/var kVersion = "[^"]*"/, 'var kVersion = "a-newer-one"'));
  const newPage = readFileSync(join(site, "index.html"), "utf8").replace("<body", '<body data-site="newer"');
  versions.set("", newPage);
  versions.set("index.html", newPage);
  // The browser looks for a new worker on the visit and installs it; it
  // takes over at once, and the page, not yet touched, reloads into it:
  // the first visit after the update shows the new page.
  await reloaded(visit);
  const newOnFirstVisit = await visit.waitForFunction(() => document.body.dataset.site === "newer" &&
    cwPage.firstFrameAt !== null, { timeout: 30000 }).then(() => true, () => false);
  check("the first visit after a new version of the site shows the new page", newOnFirstVisit);
  await visit.waitForFunction(() => caches.keys().then((k) => k.length === 1 && k[0].endsWith("a-newer-one")),
    { timeout: 20000 }).catch(() => {});
  await reloaded(visit);
  const newCaches = await visit.evaluate(() => caches.keys());
  check("a new version of the site replaces the old one and the pictures stay",
    oldCaches.length === 1 && newCaches.length === 1 && newCaches[0] === "crayonwhirligig-a-newer-one" &&
    (await storedFile(visit, "/data/OLD")) !== null, JSON.stringify([oldCaches, newCaches]));
  await visit.close();
  await updated.close();

  // A file of the site that cannot be fetched, and the page opened as a
  // file: each says so, not "Loading..." for ever.
  for (const [what, address, serve] of [
    ["the disks missing", null, ["program.disk"]],
    ["the program missing", null, ["crayonwhirligig.wasm"]],
    ["opened as a file", "file://" + join(site, "index.html"), null],
  ]) {
    const broken = serve ? await serveSite(site, { missing: serve }) : null;
    const tab = await browser.newPage();
    await tab.goto(address ?? broken.address);
    const said = await tab.waitForFunction(() => cwPage.failure, { timeout: 15000 })
      .then((h) => h.jsonValue(), () => null);
    const shown = await tab.evaluate(() => document.getElementById("loading")?.textContent ?? "");
    check(`the page says what is wrong: ${what}`, said !== null && shown === said, JSON.stringify(shown));
    await tab.close();
    if (broken) await broken.close();
  }

  // ---- storage that fails -------------------------------------------------------
  // The file menu asks its questions on text row 22, from column 6.
  const messageInk = async (tab) => {
    const px = await canvasPixels(tab);
    let n = 0;
    for (let y = 168; y < 176; ++y) for (let x = 40; x < 290; ++x) n += !same(px(x, y), kColours[0]);
    return n;
  };
  const quotaWarnings = () => consoleWarnings.filter((w) => /QuotaExceededError/.test(w)).length;
  const keptCopies = (tab) => tab.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("crayonwhirligig-kept:")));


  // A site of its own (another origin), whose quota is set below what it
  // uses once the page is up: the browser aborts a save's write.
  const small = await serveSite(site);
  const smallOrigin = small.address.replace(/\/$/, "");
  const full = await openPage(undefined, small.address);
  const quota = await full.createCDPSession();
  // Full: a quota of one byte, below what the site already uses.
  const setQuota = (bytes) => quota.send("Storage.overrideQuotaForOrigin", { origin: smallOrigin, quotaSize: bytes });
  await setQuota(1);
  const askedFull = quotaWarnings();
  await runLive(full, [...calibrate, ...drawLine, topClick, wait(1200), hot(...kFilesCell), wait(300), bottomClick, wait(2500),
    { key: "3" }, wait(500), { key: "CAT" }, wait(300), { key: "<Enter>" }, wait(800), { key: "x" }, wait(3000)]);
  if (process.env.CW_WEB_SHOTS) await full.screenshot({ path: join(process.env.CW_WEB_SHOTS, "quota-full.png") });
  check("a save over the browser's quota asks the child as a full disk does",
    quotaWarnings() > askedFull && (await messageInk(full)) > 100,
    `${quotaWarnings() - askedFull} quota failures, ${await messageInk(full)} pixels on the message row`);
  await runLive(full, [{ key: "y" }, wait(2000)]);
  const triedAgain = quotaWarnings();
  check("trying again while the quota is still full asks again", triedAgain > askedFull + 1 &&
    (await messageInk(full)) > 100 && (await storedFile(full, "/data/CAT")) === null);
  await setQuota(50_000_000);
  await runLive(full, [{ key: "y" }, wait(2500), { key: "x" }, wait(2500)]);
  const catSaved = await storedFile(full, "/data/CAT");
  check("with room again, yes saves the picture into the browser's storage",
    catSaved !== null && catSaved.length > 16000 && quotaWarnings() === triedAgain);

  await full.close();
  await small.close();

  // The page closed with the quota full (another site again: the browser
  // keeps a quota it once raised): the pad is kept in local storage, and
  // stays there while the browser still cannot take it.
  const closing = await serveSite(site);
  const closingOrigin = closing.address.replace(/\/$/, "");
  const closed = await openPage(undefined, closing.address);
  const closingQuota = await closed.createCDPSession();
  const setClosingQuota = (bytes) => closingQuota.send("Storage.overrideQuotaForOrigin",
    { origin: closingOrigin, quotaSize: bytes });
  await setClosingQuota(1);
  await runLive(closed, [...calibrate, hot(...kLineCell), wait(300), bottomClick, wait(700), topClick, wait(1200),
    hot(20, 30), wait(300), bottomClick, wait(400), hot(300, 30), wait(400), bottomClick, wait(700)]);
  await reloaded(closed);
  const keptWhileFull = await keptCopies(closed);
  const autosaveHere = await closed.evaluate(() => Module.FS.readdir("/data").includes("AUTOSAVE"));
  const storedWhileFull = await storedFile(closed, "/data/AUTOSAVE");
  check("closed with the quota full, the pad is kept and the next visit starts and has it",
    keptWhileFull.includes("crayonwhirligig-kept:AUTOSAVE") && autosaveHere && storedWhileFull === null,
    JSON.stringify([keptWhileFull, autosaveHere, storedWhileFull === null]));
  await setClosingQuota(50_000_000);
  await reloaded(closed);
  const autosaveStored = await storedFile(closed, "/data/AUTOSAVE");
  const keptLineTop = autosaveStored !== null &&
    [...Array(200).keys()].every((i) => pixelOfDump(autosaveStored, 50 + i, 30) === 3);
  check("once the browser has room, the kept pad lands in its storage and the copy goes",
    keptLineTop && (await keptCopies(closed)).length === 0, JSON.stringify(await keptCopies(closed)));
  await closed.close();
  await closing.close();

  // Site data blocked in the browser's settings: the program starts all
  // the same, the page says pictures cannot be kept, and a save says so too.
  const blocked = await startBrowser({ blockSiteData: true });
  try {
    const tab = await openPage(undefined, server.address, blocked.browser);
    const told = await tab.evaluate(() => cwPage.notices);
    check("with site data blocked the page says pictures cannot be kept",
      told.some((t) => /cannot be kept in this browser/.test(t)), JSON.stringify(told));
    await runLive(tab, [...calibrate, ...drawLine, topClick, wait(1200), hot(...kFilesCell), wait(300), bottomClick, wait(2500),
      { key: "3" }, wait(500), { key: "CAT" }, wait(300), { key: "<Enter>" }, wait(800), { key: "x" }, wait(3000)]);
    const asked = await messageInk(tab);
    // The file cell has no pad of its own: the line tool's cell first.
    await runLive(tab, [{ key: "n" }, wait(1000), { key: "x" }, wait(2500), hot(...kLineCell), wait(300),
      bottomClick, wait(700), topClick, wait(1200)]);
    if (process.env.CW_WEB_SHOTS) await tab.screenshot({ path: join(process.env.CW_WEB_SHOTS, "blocked-after.png") });
    const padAgain = await canvasPixels(tab);
    const lineAgain = [...Array(100).keys()].every((i) => same(padAgain(kLineFrom[0] + 10 + i, kLineFrom[1]), kColours[3]));
    check("with site data blocked a save reports the failure and the child goes on",
      asked > 100 && lineAgain, `${asked} pixels on the message row, line on the pad again: ${lineAgain}`);
    await tab.close();
  } finally {
    await blocked.close();
  }

  // Typed as a child types on a French or German keyboard: real key events
  // with the character each key gives and the place of the key (its code).
  // The text tool draws every letter the font has (and nothing for one it
  // lacks, the euro sign); the file menu takes the French number row's 3,
  // which types a double quote, as its 3. The script host has the same
  // letters as their code page bytes.
  {
    const tab = await openPage();
    const keyEvents = await tab.createCDPSession();
    const press = async (key, code) => {
      for (const type of ["keyDown", "keyUp"]) {
        await keyEvents.send("Input.dispatchKeyEvent",
          { type, key, code, text: type === "keyDown" ? key : undefined, unmodifiedText: key });
      }
      await sleep(60);
    };
    const toTheText = [...calibrate, hot(...kTextCell), wait(300), bottomClick, wait(700),
      topClick, wait(1200), hot(...kTextAt), wait(300), bottomClick, wait(500)];
    const letters = [["M", "KeyM", "M"], ["\u00fc", "BracketLeft", "<Code 129>"], ["l", "KeyL", "l"],
      ["\u00e9", "Digit2", "<Code 130>"], ["\u00f1", "Semicolon", "<Code 164>"],
      ["\u00df", "Minus", "<Code 225>"], ["\u00c7", "Digit9", "<Code 128>"], ["\u20ac", "KeyE", null],
      ["a", "KeyA", "a"]];
    await runLive(tab, toTheText);
    for (const [key, code] of letters) await press(key, code);
    await sleep(500);
    const typedSteps = [...toTheText, ...letters.filter((l) => l[2]).map((l) => ({ key: l[2] })), wait(500)];
    const typedWant = nativeDump(typedSteps);
    let px = await canvasPixels(tab);
    const typedWrong = differences(px, (x, y) => kColours[pixelOfDump(typedWant, x, y)]);
    check("letters beyond ASCII typed on the keyboard are drawn as the script host draws them",
      typedWrong.length === 0, `${typedWrong.length} pixels differ, first ${typedWrong.slice(0, 6).join(" ")}`);
    const toTheMenu = [{ key: "<Esc>" }, wait(500), hot(200, 40), wait(500), topClick, wait(1200),
      hot(...kFilesCell), wait(300), bottomClick, wait(2500)];
    await runLive(tab, toTheMenu);
    await press("\"", "Digit3");
    await sleep(500);
    const chosenWant = nativeDump([...typedSteps, ...toTheMenu, { key: "3" }, wait(500)]);
    px = await canvasPixels(tab);
    const chosenWrong = differences(px, (x, y) => kColours[pixelOfDump(chosenWant, x, y)]);
    check("the number row's 3 (a double quote on a French keyboard) chooses 3 on the file menu",
      chosenWrong.length === 0, `${chosenWrong.length} pixels differ, first ${chosenWrong.slice(0, 6).join(" ")}`);
    await tab.close();
  }

  // The page speaks every language of the catalogues: its list offers each
  // (and English), and its own keyboard has the language's letter rows.
  {
    const tab = await openPage();
    const codes = await tab.evaluate(() => Object.keys(cwLanguages));
    const offered = await tab.evaluate(() => Array.from(document.querySelectorAll("#language option"), (o) => o.value));
    check("the page offers English and every language of the catalogues",
      JSON.stringify(offered) === JSON.stringify(["en", ...codes.sort()]), JSON.stringify(offered));
    await tab.close();
    for (const code of codes) {
      const inIt = await openPage(undefined, server.address + "?lang=" + code);
      const shown = await inIt.evaluate(() => ({
        lang: document.documentElement.lang,
        rows: Array.from(document.querySelectorAll("#keys .row"), (r) =>
          Array.from(r.querySelectorAll("button"), (b) => b.dataset.key).filter((k) => k.length === 1 && k.toUpperCase() !== k.toLowerCase()).join("")),
        letters: cwLanguages[document.documentElement.lang].words[cwPageWords.letters] || cwPageWords.letters,
        label: document.getElementById("keys").getAttribute("aria-label"),
        keyboard: cwLanguages[document.documentElement.lang].words[cwPageWords.keyboard] || cwPageWords.keyboard,
      }));
      check(`in ${code} the page's keyboard has the language's letters and name`,
        shown.lang === code && shown.rows.filter((r) => r).join(" ") === shown.letters && shown.label === shown.keyboard,
        JSON.stringify(shown));
      await inIt.close();
    }
    // The program's own words (the file menu's) in each language are those
    // the script host shows: the browser's catalogues lack none it prints.
    const toTheFiles = [...calibrate, hot(...kFilesCell), wait(300), bottomClick, wait(2500)];
    for (const code of codes) {
      const inIt = await openPage(scriptOf(toTheFiles) + "dump screen.dump\nwait 100\n",
        server.address + "?lang=" + code);
      await inIt.waitForFunction(() => cwPage.scriptResult !== null, { timeout: 60000 });
      const dump = Buffer.from(await inIt.evaluate(() => Array.from(Module.FS.readFile("/screen.dump"))));
      check(`in ${code} the file menu's words are the script host's`,
        Buffer.compare(dump, nativeDump(toTheFiles, ["--language", code])) === 0);
      await inIt.close();
    }
  }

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

done();
