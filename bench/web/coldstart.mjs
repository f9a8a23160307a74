// Cold start in the page with the processor slowed down: from navigation to the first frame
// drawn, in a fresh profile each time (nothing cached), at a phone's viewport, with chromium's
// CPU throttling (Emulation.setCPUThrottlingRate) on for the whole load. Prints the median and
// the worst of the runs, and the median of each step on the way (the page's own marks).
// Usage: node bench/web/coldstart.mjs [RUNS] [RATE]   (after scripts/play-web.sh --no-serve and
// `npm ci` in web/tests; RUNS 15, RATE 4 unless given)
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "../../web/tests/node_modules/playwright-core/index.mjs";
import { serve } from "../../web/tests/server.js";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const runs = Number(process.argv[2] || 15);
const rate = Number(process.argv[3] || 4);
const server = await serve(join(root, "build/web"));
const origin = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync"] });

const STEPS = ["responseEnd", "domContentLoaded", "moduleReady", "filesLoaded", "fontReady", "screenLoaded", "firstFrame"];
const results = [];
for (let i = 0; i < runs; ++i) {
  const context = await browser.newContext({ viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625,
                                             isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate });
  await page.goto(origin);
  await page.waitForFunction(() => performance.getEntriesByName("coinrig-first-frame").length > 0, null,
                             { timeout: 120000 });
  results.push(await page.evaluate(() => {
    const nav = performance.getEntriesByType("navigation")[0];
    const mark = (name) => performance.getEntriesByName(name)[0]?.startTime ?? NaN;
    return { responseEnd: nav.responseEnd, domContentLoaded: nav.domContentLoadedEventEnd,
             moduleReady: mark("coinrig-module-ready"), filesLoaded: mark("coinrig-files-loaded"),
             fontReady: mark("coinrig-font-ready"), screenLoaded: mark("coinrig-screen-loaded"),
             firstFrame: mark("coinrig-first-frame") };
  }));
  await context.close();
}
await browser.close();
server.close();

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const first = results.map((r) => r.firstFrame);
console.log(`cold start at ${rate}x CPU throttling, ${runs} fresh loads: first frame median ` +
            `${median(first).toFixed(0)} ms, worst ${Math.max(...first).toFixed(0)} ms, best ${Math.min(...first).toFixed(0)} ms`);
for (const step of STEPS) console.log(`  ${step.padEnd(17)} ${median(results.map((r) => r[step])).toFixed(0)} ms`);
