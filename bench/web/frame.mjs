// The page's budgets in headless chromium at a phone's viewport: the work per frame (game step
// plus drawing) on the main screen with the processor shop open, the bytes allocated on
// either side over the measured frames and, apart, in the tasks after the frames that write
// the saves (about one a game second) and store them, and what the time to the first frame
// is spent on.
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
           firstFrame: mark("coinrig-first-frame"),
           // When each file was asked for and when it had arrived.
           files: Object.fromEntries(performance.getEntriesByType("resource").map((r) => [
             r.name.split("/").pop(), [Math.round(r.startTime), Math.round(r.responseEnd)]])) };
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

// The time per frame first, with nothing else watching; what the frames allocate after, with
// the page's clock readings off.
const before = await page.evaluate(() => {
  window.coinrig.timeFrames(true);
  return { frames: window.coinrig.frameCount() };
});
await page.waitForTimeout(seconds * 1000);
const frames = (await page.evaluate(() => {
  window.coinrig.timeFrames(false);  // reading the clock makes numbers on the heap
  return window.coinrig.frameCount();
})) - before.frames;
const work = (await page.evaluate((n) => window.coinrig.frameWork(n), frames)).sort((a, b) => a - b);
const at = (q) => work[Math.min(work.length - 1, Math.floor(q * work.length))];
const draws = await page.evaluate(() => window.coinrig.run("stats"));

// Then what the frames allocate. C++: operator new, counted in the module (all calls, and
// those inside frames). JavaScript: V8's sampling heap profiler, every sample kept whether
// or not a collection freed it since, so garbage counts too; at a 64-byte interval it sees
// nearly every object. Allocations of the page outside the frame (the timers of the
// benchmark itself) are listed apart by the function that made them.
const cdp = await context.newCDPSession(page);
await cdp.send("HeapProfiler.enable");
const counts = () => page.evaluate(() => ({
  frames: window.coinrig.frameCount(), saveTasks: window.coinrig.saveTaskCount(),
  cppHeap: window.coinrig.heapInUse(), cpp: [0, 1, 2, 3, 4, 5].map((i) => window.coinrig.allocations(i)) }));
const start = await counts();
await cdp.send("HeapProfiler.startSampling", { samplingInterval: 64, includeObjectsCollectedByMajorGC: true,
                                               includeObjectsCollectedByMinorGC: true });
await page.waitForTimeout(seconds * 1000);
const { profile } = await cdp.send("HeapProfiler.stopSampling");
const end = await counts();
const sampled = end.frames - start.frames;
const saveTasks = end.saveTasks - start.saveTasks;

// Bytes by the stack that made them, named by its innermost three functions, and by the task
// they were made in: the frame's callback (main.js's `frame`), the saves' task after it (its
// `writeSaves`, and the write-back's IndexedDB callbacks in storage.js), or anything else.
const bySite = new Map();
const byTask = { frames: 0, saveTasks: 0, other: 0 };
const taskSites = { frames: new Map(), saveTasks: new Map(), other: new Map() };
let jsBytes = 0;
(function walk(node, stack, task) {
  const { functionName, url, lineNumber } = node.callFrame;
  const file = url ? url.split("/").pop() : "";
  const here = `${functionName || "(anonymous)"}${url ? ` ${file}:${lineNumber + 1}` : ""}`;
  const path = [here, ...stack].slice(0, 3);
  if (!task && file === "main.js" && functionName === "frame") task = "frames";
  if (!task && ((file === "main.js" && functionName === "writeSaves") || file === "storage.js")) task = "saveTasks";
  if (node.selfSize > 0) {
    const key = path.join(" < ");
    bySite.set(key, (bySite.get(key) || 0) + node.selfSize);
    byTask[task || "other"] += node.selfSize;
    const sitesOfTask = taskSites[task || "other"];
    sitesOfTask.set(key, (sitesOfTask.get(key) || 0) + node.selfSize);
    jsBytes += node.selfSize;
  }
  for (const child of node.children) walk(child, path, task);
})(profile.head, [], null);
const ranked = [...bySite].sort((a, b) => b[1] - a[1]).map(([site, bytes]) => ({ site, bytes }));
const sites = ranked.slice(0, 12);
// The largest five of each task.
const topSites = Object.fromEntries(Object.entries(taskSites).map(([task, map]) => [task,
  [...map].sort((a, b) => b[1] - a[1]).slice(0, 5).map(([site, bytes]) => ({ site, bytes }))]));
// Every site of the page's own modules, however small.
const pageSites = ranked.filter(({ site }) => /^[^<]* (renderer|main|audio|storage)\.js:/.test(site));
// And by file of the innermost function: the page's own (renderer.js, main.js, audio.js,
// storage.js) against the module's runtime (coinrig.js: its file system, where the saves go).
const byFile = {};
for (const [site, bytes] of bySite) {
  const file = (site.match(/ ([\w.-]+\.m?js):\d+/) || [null, "(engine)"])[1];
  byFile[file] = (byFile[file] || 0) + bytes;
}

console.log(JSON.stringify({
  startupMs: startup,
  frames, measuredFrames: work.length, elements: draws.stats?.elements,
  workMs: { median: at(0.5), p95: at(0.95), p99: at(0.99), worst: work[work.length - 1] },
  allocations: {
    frames: sampled,
    saveTasks,
    cpp: { calls: end.cpp[0] - start.cpp[0], bytes: end.cpp[1] - start.cpp[1],
           callsInFrames: end.cpp[2] - start.cpp[2], framesThatAllocated: end.cpp[3] - start.cpp[3],
           callsInSaveTasks: end.cpp[4] - start.cpp[4], saveTasksThatAllocated: end.cpp[5] - start.cpp[5],
           heapInUseChange: end.cppHeap - start.cppHeap },
    js: { bytes: jsBytes, bytesPerFrame: Math.round(jsBytes / Math.max(1, sampled)),
          byTask, framesBytesPerFrame: Math.round(byTask.frames / Math.max(1, sampled)),
          saveTasksBytesPerTask: Math.round(byTask.saveTasks / Math.max(1, saveTasks)), byFile, topSites, sites,
          pageSites },
  },
}, null, 1));
await browser.close();
server.close();
