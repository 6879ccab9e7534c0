// The browser test of what a school does with the download panel: a
// picture the desktop saved (with its making-of) opened from the device
// onto the data disk, bad files refused with nothing stored, and all the
// pictures downloaded at once as one ZIP file.
//
//   node tests/web/school_test.mjs SITE PROGRAM
//
// PROGRAM is a native build of the program, whose script host draws and
// saves the desktop's picture. Prints one line per check and "N passed,
// M failed".

import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import {
  checks,
  readingOf,
  serveSite,
  sleep,
  startBrowser,
  testArguments,
} from "./browser.mjs";

const [site, program] = testArguments("school_test.mjs", ["SITE", "PROGRAM"]);
const { check, done } = checks();


// The desktop's CAT: a line drawn and saved through the file menu by the
// script host, which keeps its making-of beside it as the window does.
function desktopPicture(work) {
  const hot = (x, y) => `stick ${readingOf(x, 320)} ${readingOf(y, 200)}`;
  const click = (b) => [`press ${b}`, "wait 100", `release ${b}`];
  const script = [
    "stick 0 0", "wait 5000", ...click("bottom"), "wait 500", hot(319, 199), "wait 300", ...click("bottom"),
    "wait 2500",
    hot(124, 41), "wait 300", ...click("bottom"), "wait 700", ...click("top"), "wait 1200",
    hot(60, 100), "wait 300", ...click("bottom"), "wait 400", hot(200, 100), "wait 400", ...click("bottom"),
    "wait 700",
    ...click("top"), "wait 1200", hot(196, 116), "wait 300", ...click("bottom"), "wait 2500",
    'key "3"', "wait 500", 'key "CAT"', "wait 300", "key <Enter>", "wait 800",
    'key "x"', "wait 3000", 'key "x"', "wait 2500",
  ];
  writeFileSync(join(work, "s.script"), script.join("\n") + "\n");
  execFileSync(program, ["--script", "s.script", "--data-disk", "data"], { cwd: work, stdio: ["ignore", "ignore", "pipe"] });
  return { picture: readFileSync(join(work, "data", "CAT")), makingOf: readFileSync(join(work, "data", "CAT.MKO")) };
}

// The entries of a ZIP file whose files are stored as they are.
function storedZip(bytes) {
  const entries = {};
  for (let at = 0; bytes.readUInt32LE(at) === 0x04034b50;) {
    const size = bytes.readUInt32LE(at + 18), nameLength = bytes.readUInt16LE(at + 26);
    const extra = bytes.readUInt16LE(at + 28), start = at + 30 + nameLength + extra;
    entries[bytes.toString("latin1", at + 30, at + 30 + nameLength)] = bytes.subarray(start, start + size);
    at = start + size;
  }
  return entries;
}

async function waitFor(ready, ms) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) if (await ready()) return true;
  return false;
}

const work = mkdtempSync(join(tmpdir(), "cw-web-school-"));
const server = await serveSite(site);
const { browser, close } = await startBrowser();
try {
  const desktop = desktopPicture(work);
  const page = await browser.newPage();
  const consoleErrors = [];
  page.on("console", (m) => { if (m.type() === "error") consoleErrors.push(m.text()); });
  page.on("pageerror", (e) => consoleErrors.push(e.stack || e.message));
  await page.goto(server.address);
  await page.waitForFunction(() => cwPage.firstFrameAt !== null, { timeout: 15000 });

  const panelEntries = async () => {
    if (!(await page.$("#pictures.open"))) await page.click("#download");
    await page.waitForSelector("#pictures.open");
    return page.evaluate(() => Array.from(document.querySelectorAll("#pictures button"),
      (b) => b.getAttribute("aria-label") || b.textContent));
  };
  const closePanel = () => page.evaluate(() => document.getElementById("pictures").classList.remove("open"));
  // Through the panel's "Open a picture..." and the browser's file chooser.
  const openFiles = async (files) => {
    const paths = Object.entries(files).map(([name, bytes]) => {
      const path = join(work, "device", name);
      execFileSync("mkdir", ["-p", join(work, "device")]);
      writeFileSync(path, bytes);
      return path;
    });
    const entries = await panelEntries();
    const [chooser] = await Promise.all([
      page.waitForFileChooser(),
      page.click(`#pictures button:nth-child(${entries.indexOf("Open a picture\u2026") + 1})`),
    ]);
    const before = await page.evaluate(() => cwPage.notices.length);
    await chooser.accept(paths);
    await page.waitForFunction((n) => cwPage.notices.length > n, { timeout: 10000 }, before);
    return page.evaluate(() => cwPage.notices.at(-1));
  };
  // What IndexedDB keeps of a file of the data disk (null: nothing).
  const stored = (path) => page.evaluate((p) => new Promise((done) => {
    const open = indexedDB.open("/data");
    open.onsuccess = () => {
      const get = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").get(p);
      get.onsuccess = () => { done(get.result ? Array.from(get.result.contents) : null); open.result.close(); };
      get.onerror = () => done(null);
    };
    open.onerror = () => done(null);
  }), path);
  const sameBytes = (a, b) => a !== null && Buffer.from(a).equals(b);

  // The desktop's picture and making-of, chosen together, land as CAT
  // and CAT.MKO; the panel then offers both, as for a picture drawn here.
  const told = await openFiles({ CAT: desktop.picture, "CAT.MKO": desktop.makingOf });
  const entries = await panelEntries();
  check("a desktop picture with its making-of opens onto the data disk under its title",
    told === "CAT is on the disk." && sameBytes(await stored("/data/CAT"), desktop.picture) &&
      sameBytes(await stored("/data/CAT.MKO"), desktop.makingOf) && entries.includes("CAT") &&
      entries.includes("CAT: how it was drawn"), JSON.stringify({ told, entries }));
  await closePanel();

  // Files refused: a clear line each, and nothing on the disk.
  const otherPicture = Buffer.from(desktop.picture);
  otherPicture[7 + 8192 + 40 * 80 + 5] ^= 0xff;
  const shortPicture = desktop.picture.subarray(0, 7 + 8000);
  for (const [what, files, title, line] of [
    ["a file that is not a picture", { "notes.txt": Buffer.from("not a picture at all\n") }, "NOTES",
      "NOTES is not a picture of this program: nothing was stored."],
    ["a picture cut short", { HALF: shortPicture }, "HALF", "HALF is not a picture of this program: nothing was stored."],
    ["a title longer than a picture's", { LONGTITLED: desktop.picture }, "LONGTITLED",
      "LONGTITLED cannot be a picture's title (at most 8 letters or digits): nothing was stored."],
    ["a making-of of another picture", { DOG: otherPicture, "DOG.MKO": desktop.makingOf }, "DOG",
      "The making-of does not belong to DOG: nothing was stored."],
    ["a title already taken", { "cat.pic": otherPicture }, "CAT", "There is a picture called CAT already: nothing was stored."],
  ]) {
    const said = await openFiles(files);
    const kept = title === "CAT" ? !sameBytes(await stored("/data/CAT"), desktop.picture)
      : (await stored("/data/" + title)) !== null || (await stored("/data/" + title + ".MKO")) !== null;
    await closePanel();
    check(`refused with a clear line, nothing stored: ${what}`, said === line && !kept, JSON.stringify(said));
  }

  // A drawing the history keeps (what AUTOSAVE replaced), named as the
  // desktop names it, is offered with its date and downloads as PNG; a
  // file of another name in the history is not offered.
  const downloads = join(work, "downloads");
  const session = await browser.target().createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  const keptName = "AUTOSAVE-2026-12-17-150405";
  await page.evaluate((name, bytes) => {
    if (!Module.FS.analyzePath("/data/.history").exists) Module.FS.mkdir("/data/.history");
    Module.FS.writeFile("/data/.history/" + name, new Uint8Array(bytes));
    Module.FS.writeFile("/data/.history/notes", new Uint8Array(bytes));
  }, keptName, Array.from(desktop.picture));
  const withKept = await panelEntries();
  const keptAt = withKept.indexOf("AUTOSAVE of 2026-12-17 15:04");
  if (keptAt >= 0) await page.click(`#pictures button:nth-child(${keptAt + 1})`);
  const keptPng = join(downloads, keptName.toLowerCase() + ".png");
  const gotKept = await waitFor(() => existsSync(keptPng) && readFileSync(keptPng).length > 0, 15000);
  check("the panel offers the drawings the history keeps, by their date, as PNG",
    keptAt >= 0 && gotKept && readFileSync(keptPng).subarray(1, 4).toString() === "PNG" &&
      !withKept.some((e) => /notes/.test(e)), JSON.stringify(withKept));

  // All pictures at once: one ZIP with each as the program keeps it and as
  // PNG, the history's in a folder of its own.
  const listed = await panelEntries();
  await page.click(`#pictures button:nth-child(${listed.indexOf("All pictures (ZIP)") + 1})`);
  const zipPath = join(downloads, "pictures.zip");
  const got = await waitFor(() => existsSync(zipPath) && readFileSync(zipPath).length > 0, 15000);
  const zip = got ? storedZip(readFileSync(zipPath)) : {};
  const png = zip["cat.png"];
  check("all pictures download at once as one ZIP file, as the program keeps them and as PNG",
    listed.includes("All pictures (ZIP)") && zip.CAT?.equals(desktop.picture) && zip["CAT.MKO"]?.equals(desktop.makingOf) &&
      png?.subarray(1, 4).toString() === "PNG" && png.readUInt32BE(16) === 1600 &&
      zip[`history/${keptName}`]?.equals(desktop.picture) && zip["history/notes"] === undefined,
    JSON.stringify(Object.keys(zip)));
  await session.detach();
  check("no errors in the browser console", consoleErrors.length === 0, JSON.stringify(consoleErrors));
  await page.close();
} finally {
  await close();
  await server.close();
  rmSync(work, { recursive: true, force: true });
}

done();
