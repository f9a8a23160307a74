// The page's budgets in headless chromium at a phone's viewport: the work per frame (game step
// plus drawing) on the main screen with the processor shop open, the bytes allocated on
// either side over the measured frames, and what the time to the first frame is spent on.
// Usage: node bench/web/frame.mjs [SECONDS]   (after scripts/play-web.sh --no-serve and
// `npm ci` in web/tests)
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "../../web/tests/node_modules/playwright-core/index.mjs";
import { serve } from "../../web/tests/server.js";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const seconds = Number(process.argv[2] || 10);
const server = await serve(join(root, "build/web"));
const origin = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--enable-precise-memory-info", "--js-flags=--expose-gc"] });
const context = await browser.newContext({ viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625,
                                           isMobile: true, hasTouch: true });
const page = await context.newPage();
const run = (line) => page.evaluate((l) => window.coinrig.run(l), line);

// Start-up first, on a fresh profile: navigation to the opening screen's first frame.
await page.goto(origin);
await page.waitForFunction(() => performance.getEntriesByName("coinrig-first-frame").length > 0, null, { timeout: 60000 });
const startup = await page.evaluate(() => {
  const nav = performance.getEntriesByType("navigation")[0];
  const mark = (name) => performance.getEntriesByName(name)[0]?.startTime ?? NaN;
  return { responseEnd: nav.responseEnd, domContentLoaded: nav.domContentLoadedEventEnd,
           moduleReady: mark("coinrig-module-ready"), filesLoaded: mark("coinrig-files-loaded"),
           fontReady: mark("coinrig-font-ready"), screenLoaded: mark("coinrig-screen-loaded"),
           firstFrame: mark("coinrig-first-frame") };
});

// The busiest screen a short play reaches: coins to spend, the main menu up, the shop's list shown.
const score = readFileSync(join(root, "tests/fixtures/saves/ScoreData_sample.data"));
await page.evaluate(([bytes]) => new Promise((done) => {
  const request = indexedDB.open("/data", 21);
  request.onsuccess = () => {
    const tx = request.result.transaction(["FILE_DATA"], "readwrite");
    tx.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(bytes) },
                                     "/data/score.data");
    tx.oncomplete = () => done();
  };
}), [Array.from(score)]);
await page.reload();
await page.waitForFunction(() => window.coinrig && window.coinrig.run("screen").screen === 1, null, { timeout: 60000 });
for (const name of ["menu_button", "shop_cpu"]) {
  const r = await run(`rect ${name}`);
  await page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
  await page.waitForTimeout(1000);
}
await page.waitForTimeout(2000);  // textures, pictures and label layouts made once

await page.evaluate(() => window.gc && window.gc());
const before = await page.evaluate(() => ({ frames: window.coinrig.frameCount(), cpp: window.coinrig.heapInUse(),
                                            js: performance.memory.usedJSHeapSize }));
await page.waitForTimeout(seconds * 1000);
const after = await page.evaluate(() => ({ frames: window.coinrig.frameCount(), cpp: window.coinrig.heapInUse(),
                                           js: performance.memory.usedJSHeapSize }));
const frames = after.frames - before.frames;
const work = (await page.evaluate((n) => window.coinrig.frameWork(n), frames)).sort((a, b) => a - b);
const at = (q) => work[Math.min(work.length - 1, Math.floor(q * work.length))];
const draws = await page.evaluate(() => window.coinrig.run("stats"));

console.log(JSON.stringify({
  startupMs: startup,
  frames, measuredFrames: work.length, elements: draws.stats?.elements,
  workMs: { median: at(0.5), p95: at(0.95), p99: at(0.99), worst: work[work.length - 1] },
  bytesAllocatedOverTheFrames: { cpp: after.cpp - before.cpp, jsHeapChange: after.js - before.js },
}, null, 1));
await browser.close();
server.close();
