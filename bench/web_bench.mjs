// How the browser build does, in headless Chromium on this machine: the
// size of the whole site, how soon after the page's load the first frame is
// on the canvas, and what the page costs left idle on the menu (the star
// flashing) and hidden behind another tab, as a fraction of one core.
//
//   node bench/web_bench.mjs SITE [SECONDS]     (bench/web_bench.sh runs it)
//
// Targets: the site within 1.2 MB, and 330 kB with each file gzipped (-9);
// the first frame within 0.2 s here, and under 3 s on a school's shared
// line (1.6 Mbit/s with 150 ms latency, in Chromium's network emulation)
// from a compressing server on a first visit; idle below 3% of a
// core for the page's process (beside a blank page's), nothing to speak of
// while the tab is hidden.

import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import {
  pageOnSlowLine,
  pagePoint,
  serveSite,
  sleep,
  startBrowser,
} from "../tests/web/browser.mjs";

const [site, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg ?? 10);
const kTicksPerSecond = 100;  // Linux's USER_HZ for /proc/PID/stat

// CPU time (user + system, in seconds) of a process and all its children,
// by Chromium's kind of process: "renderer" is the page's own process,
// "browser" the main one, which here also puts the frames on the screen.
function cpuByKind(root) {
  const children = new Map();
  const procs = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    let stat, cmdline;
    try {
      stat = readFileSync(`/proc/${name}/stat`, "utf8");
      cmdline = readFileSync(`/proc/${name}/cmdline`, "utf8");
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const parent = Number(fields[1]);
    const kind = (/--type=([a-z-]+)/.exec(cmdline) ?? [null, "browser"])[1];
    procs.set(Number(name), { kind, cpu: (Number(fields[11]) + Number(fields[12])) / kTicksPerSecond });
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const byKind = { all: 0 };
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    const p = procs.get(pid);
    if (p) {
      byKind[p.kind] = (byKind[p.kind] ?? 0) + p.cpu;
      byKind.all += p.cpu;
    }
    stack.push(...(children.get(pid) ?? []));
  }
  return byKind;
}

const files = readdirSync(site);
const bytes = files.reduce((sum, f) => sum + statSync(join(site, f)).size, 0);
const gzipped = (f) => gzipSync(readFileSync(join(site, f)), { level: 9 }).length;
const compressedBytes = files.reduce((sum, f) => sum + gzipped(f), 0);

// The first visit on a slow shared line, from a server that compresses:
// the page's own figure of its first frame, from the start of navigation.
async function firstFrameOnSlowLine(browser) {
  const compressing = await serveSite(site, { compress: true });
  const page = await pageOnSlowLine(browser);
  await page.goto(compressing.address);
  await page.waitForFunction(() => cwPage.firstFrameAt !== null, { timeout: 60000, polling: 50 });
  const at = await page.evaluate(() => cwPage.firstFrameAt);
  await page.close();
  await compressing.close();
  return at;
}

const server = await serveSite(site);
const slowLine = await (async () => {
  const fresh = await startBrowser();  // nothing cached, no service worker yet
  try {
    return await firstFrameOnSlowLine(fresh.browser);
  } finally {
    await fresh.close();
  }
})();
const { browser, close } = await startBrowser();
try {
  const page = await browser.newPage();
  await page.goto(server.address, { waitUntil: "load" });
  await page.waitForFunction(() => cwPage.firstFrameAt !== null, { timeout: 15000 });
  const timing = await page.evaluate(() => ({
    firstFrame: cwPage.firstFrameAt,
    load: performance.getEntriesByType("navigation")[0].loadEventStart,
  }));

  // Calibrate with the mouse at the two corners; then leave the menu be.
  await sleep(5000);
  for (const [x, y] of [[0, 0], [319, 199]]) {
    const p = await pagePoint(page, x, y);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await sleep(150);
    await page.mouse.up();
    await sleep(500);
  }
  const centre = await pagePoint(page, 160, 100);
  await page.mouse.move(centre.x, centre.y);
  // The browser compiles the hot parts of the program again, optimised, in
  // the first seconds: not what an idle page costs.
  await sleep(Number(process.env.CW_BENCH_WARMUP ?? 10) * 1000);

  // CPU shares of the renderers (the pages' own processes) over a while.
  const pid = browser.process().pid;
  const measure = async () => {
    const frames0 = await page.evaluate(() => cwPage.framesShown);
    const cpu0 = cpuByKind(pid), t0 = performance.now();
    await sleep(seconds * 1000);
    const cpu1 = cpuByKind(pid), t1 = performance.now();
    const frames1 = await page.evaluate(() => cwPage.framesShown);
    const wall = (t1 - t0) / 1000;
    const share = (kind) => (100 * ((cpu1[kind] ?? 0) - (cpu0[kind] ?? 0))) / wall;
    return { wall, frames: (frames1 - frames0) / wall, renderer: share("renderer"), browser: share("browser"),
      all: share("all") };
  };
  const idle = await measure();
  // Side by side, a blank page of the same server in the same browser: in
  // front, it hides the program's tab; alone, it is what any page costs.
  const blank = await browser.newPage();
  await blank.goto(server.address + "blank.html");  // no such file: an empty page
  await blank.bringToFront();
  await sleep(2000);
  const tasks0 = (await page.metrics()).TaskDuration;
  const hidden = await measure();
  const hiddenTasks = (100 * ((await page.metrics()).TaskDuration - tasks0)) / hidden.wall;
  const hiddenState = await page.evaluate(() => document.visibilityState);
  await page.close();
  await sleep(1000);
  const cpuBlank0 = cpuByKind(pid), tb0 = performance.now();
  await sleep(seconds * 1000);
  const cpuBlank1 = cpuByKind(pid), tb1 = performance.now();
  const blankShare = (100 * ((cpuBlank1.renderer ?? 0) - (cpuBlank0.renderer ?? 0))) / ((tb1 - tb0) / 1000);

  const pct = (v) => `${v.toFixed(1)}%`;
  const kB = (n) => (n / 1024).toFixed(0);
  // kB and MB of 1024, as the README's figures are.
  console.log(`site: ${files.length} files, ${bytes} bytes, ${kB(bytes)} kB (target: within 1.2 MB, ` +
    `${kB(1.2 * 1024 * 1024)} kB); ${compressedBytes} bytes, ${kB(compressedBytes)} kB, with each file ` +
    `gzipped -9 (target: within 330 kB)`);
  for (const f of files.sort()) console.log(`  ${f}: ${kB(statSync(join(site, f)).size)} kB`);
  console.log(`first frame: ${timing.firstFrame.toFixed(0)} ms after the page began to load` +
    ` (its load event at ${timing.load.toFixed(0)} ms; target: within 200 ms)`);
  console.log(`first frame on a 1.6 Mbit/s line with 150 ms latency, from a compressing server, first visit: ` +
    `${(slowLine / 1000).toFixed(2)} s (target: under 3 s)`);
  console.log(`idle on the menu, ${idle.wall.toFixed(1)} s, ${idle.frames.toFixed(0)} frames drawn a second: ` +
    `the page's process ${pct(idle.renderer)} of one core (target: below 3%); a blank page's ` +
    `${pct(blankShare)}; the browser's own process ${pct(idle.browser)}, the whole browser ${pct(idle.all)}`);
  console.log(`hidden behind the blank page (${hiddenState}), ${hidden.frames.toFixed(1)} frames drawn a second: ` +
    `both pages' processes ${pct(hidden.renderer)}, of which the blank page's alone ${pct(blankShare)}: ` +
    `the hidden page ${pct(Math.max(0, hidden.renderer - blankShare))}, its main thread busy ` +
    `${pct(hiddenTasks)} of the time (target: nothing to speak of)`);
} finally {
  await close();
  await server.close();
}
