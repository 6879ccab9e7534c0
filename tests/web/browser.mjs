// What the browser test and the browser benchmark share: a static server
// for the site on 127.0.0.1, headless Chromium through puppeteer-core, and
// the screen's geometry on the page.

import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { gzipSync } from "node:zlib";
import puppeteer from "puppeteer-core";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// Serves the files of `site` (and nothing outside it) on 127.0.0.1; the
// names in `missing` are not found, as on a server missing them, and those
// in `replaced` (a Map of name to text, which may change meanwhile) are
// served with that text instead, as a new version of the site would be.
// `requests` lists the paths asked for. With `compress`, files go out gzipped to a browser that takes them so,
// as from a compressing server.
export async function serveSite(site, { missing = [], replaced = new Map(), compress = false } = {}) {
  const root = normalize(site + sep);
  const requests = [];  // the paths asked for, in order
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    requests.push(path);
    const file = normalize(join(root, path.endsWith("/") ? path + "index.html" : path));
    let body = null;
    if (file.startsWith(root)) {
      try {
        if (statSync(file).isFile()) body = readFileSync(file);
      } catch {
        body = null;
      }
    }
    if (missing.some((name) => path === "/" + name)) body = null;
    if (body !== null && replaced.has(path.slice(1))) body = Buffer.from(replaced.get(path.slice(1)));
    if (body === null) {
      response.writeHead(404).end();
      return;
    }
    const headers = {
      "Content-Type": kTypes[extname(file)] ?? "application/octet-stream",
      "Cache-Control": "no-store",
    };
    if (compress && /\bgzip\b/.test(request.headers["accept-encoding"] ?? "")) {
      headers["Content-Encoding"] = "gzip";
      body = gzipSync(body, { level: 9 });
    }
    response.writeHead(200, headers);
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = `http://127.0.0.1:${server.address().port}/`;
  return { address, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

// Debian's chromium, or the one CW_CHROMIUM names.
function chromiumPath() {
  if (process.env.CW_CHROMIUM) return process.env.CW_CHROMIUM;
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  } catch {
    throw new Error("chromium is missing (tools/install-deps.sh installs it)");
  }
}

// Headless Chromium with a profile of its own, which keeps IndexedDB over
// reloads for as long as the browser runs. With blockSiteData the profile's
// content settings block every site's cookies and site data, as a parent
// or a school may set the browser.
export async function startBrowser({ blockSiteData = false } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "cw-chromium-"));
  if (blockSiteData) {
    mkdirSync(join(profile, "Default"));
    writeFileSync(join(profile, "Default", "Preferences"),
      JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }));
  }
  const args = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--autoplay-policy=no-user-gesture-required",
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    defaultViewport: { width: 1024, height: 640 },
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The raw joystick reading the page gives for the mouse or a finger on
// screen pixel (p of `cells` across): the one that puts the star's hot spot
// there once calibrated at the corners (the edge pixels read as the ends of
// the star's reach, 10 past the screen, in half steps). The script host
// takes raw readings.
export function readingOf(p, cells) {
  if (p <= 0) return 0;
  if (p >= cells - 1) return (cells + 10) * 2;
  return (p + 4) * 2 + 1;
}

// The page position of the middle of screen pixel (x, y).
export async function pagePoint(page, x, y) {
  const r = await page.evaluate(() => cwPage.pictureRect());
  return { x: r.x + ((x + 0.5) * r.w) / 320, y: r.y + ((y + 0.5) * r.h) / 200 };
}

// The canvas's pixels as [r, g, b] by screen pixel.
export async function canvasPixels(page) {
  const data = await page.evaluate(() => {
    const c = document.getElementById("screen");
    return Array.from(c.getContext("2d").getImageData(0, 0, 320, 200).data);
  });
  return (x, y) => data.slice((y * 320 + x) * 4, (y * 320 + x) * 4 + 3);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A test file's arguments: the site, and the native program where the test
// compares with its script host. Exits with a usage line when one is missing.
export function testArguments(file, names) {
  const given = process.argv.slice(2);
  if (given.length < names.length) {
    console.error(`usage: node ${file} ${names.join(" ")}`);
    process.exit(2);
  }
  return given.map((p) => resolve(p));
}

// One line per check, then "N passed, M failed" and the exit status.
export function checks() {
  let passed = 0;
  let failed = 0;
  return {
    check(name, ok, detail = "") {
      if (ok) {
        ++passed;
        console.log(`ok - ${name}`);
      } else {
        ++failed;
        console.log(`not ok - ${name}${detail ? ": " + detail : ""}`);
      }
    },
    done() {
      console.log(`${passed} passed, ${failed} failed`);
      process.exit(failed === 0 ? 0 : 1);
    },
  };
}

// A tap of a finger on the page's own key `name` (its data-key), held a
// little, as a child taps it.
export async function tapPageKey(session, tab, name) {
  const r = await tab.evaluate((n) => {
    const b = document.querySelector(`#keys button[data-key="${n}"]`);
    if (!b || b.offsetParent === null) return null;
    const box = b.getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }, name);
  if (!r) throw new Error(`the key ${name} is not on the page`);
  await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: r.x, y: r.y, id: 1 }] });
  await sleep(80);
  await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await sleep(250);
}

// A new page on a school's shared line: 1.6 Mbit/s each way, 150 ms
// latency, nothing from the browser's cache (Chromium's own emulation).
export async function pageOnSlowLine(browser) {
  const page = await browser.newPage();
  const cdp = await page.target().createCDPSession();
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  await cdp.send("Network.emulateNetworkConditions", {
    offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8,
  });
  return page;
}
