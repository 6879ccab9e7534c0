// The browser test of the site's download: the loading bar on a school's
// slow line, and the offline cache made of what the page fetched.
//
//   node tests/web/site_test.mjs SITE
//
// Prints one line per check and "N passed, M failed".

import {
  checks,
  pageOnSlowLine,
  serveSite,
  startBrowser,
  testArguments,
} from "./browser.mjs";

const [site] = testArguments("site_test.mjs", ["SITE"]);
const { check, done } = checks();


// The files the page fetches itself, which the bar follows.
const kDownload = /\/(crayonwhirligig\.(js|wasm)|[a-z-]+\.disk)$/;

const server = await serveSite(site, { compress: true });
const { browser, close } = await startBrowser();
try {
  // A first visit on a slow shared line: the bar's width is sampled by the
  // page itself every 50 ms, beside when each download ended.
  const page = await pageOnSlowLine(browser);
  await page.evaluateOnNewDocument(() => {
    window.cwBarSamples = [];
    const timer = setInterval(() => {
      const bar = document.querySelector("#progress div");
      if (!bar) return clearInterval(timer);
      window.cwBarSamples.push([performance.now(), parseFloat(bar.style.width || "0")]);
    }, 50);
  });
  await page.goto(server.address);
  await page.waitForFunction(() => cwPage.firstFrameAt !== null, { timeout: 60000 });
  const { samples, ends } = await page.evaluate((pattern) => ({
    samples: window.cwBarSamples,
    ends: performance.getEntriesByType("resource").filter((r) => new RegExp(pattern).test(r.name))
      .map((r) => r.responseEnd),
  }), kDownload.source);
  const lastEnd = Math.max(...ends);
  const fullEarly = samples.filter(([t, w]) => t < lastEnd && w >= 100);
  check("the loading bar is never full while the program or a disk is still loading",
    ends.length >= 4 && fullEarly.length === 0, JSON.stringify({ lastEnd, fullEarly: fullEarly.slice(0, 3) }));
  // Steadily: it moves within the first second, never stands still for a
  // second while loading, and never leaps by more than a third.
  const firstMove = samples.find(([, w]) => w > 0)?.[0] ?? Infinity;
  let longestStill = 0, biggestLeap = 0;
  for (let i = 1, since = samples[0]?.[0] ?? 0; i < samples.length; ++i) {
    if (samples[i][1] !== samples[i - 1][1]) {
      biggestLeap = Math.max(biggestLeap, samples[i][1] - samples[i - 1][1]);
      since = samples[i][0];
    } else if (samples[i][0] < lastEnd && samples[i][1] < 100) {
      longestStill = Math.max(longestStill, samples[i][0] - since);
    }
  }
  check("the loading bar moves steadily over the whole download",
    firstMove < 1000 && longestStill < 1000 && biggestLeap <= 34,
    JSON.stringify({ firstMove, longestStill, biggestLeap, samples: samples.length }));

  // The service worker, once in, keeps the whole site without asking the
  // server again for what the page already fetched.
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await page.waitForFunction(() => caches.keys().then((keys) => keys.length === 1 &&
    caches.open(keys[0]).then((c) => c.keys()).then((r) => r.length >= 17)), { timeout: 30000 });
  const twice = [...new Set(server.requests.filter((p, i, all) => kDownload.test(p) && all.indexOf(p) !== i))];
  check("the service worker does not fetch again what the page fetched", twice.length === 0,
    JSON.stringify(twice));
  await page.close();
} finally {
  await close();
  await server.close();
}

done();
