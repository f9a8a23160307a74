// What every browser test file shares: the served page, one chromium, a phone's context, and
// the page's own automation (window.coinrig). Each *.test.js imports it; its hooks start the
// server and the browser once per file.
import { after, before } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serve } from "./server.js";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const site = process.env.COINRIG_WEB_DIR || join(root, "build/web");
export const desktop = process.env.COINRIG_BIN || join(root, "build/dev/apps/coinrig");
export const shots = process.env.COINRIG_WEB_SHOTS || "";
export const fixtures = join(root, "tests/fixtures/saves");
export const PHONE = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
export const CHROMIUM_FLAGS = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
                        "--disable-component-update", "--disable-sync"];

let server;
export let browser, origin;

before(async () => {
  server = await serve(site);
  origin = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                    headless: true, args: CHROMIUM_FLAGS });
});

after(async () => {
  await browser?.close();
  server?.close();
});

export async function phone(options = {}) {
  const context = await browser.newContext({ ...PHONE, ...options });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  return { context, page };
}

export const run = (page, line) => page.evaluate((l) => window.coinrig.run(l), line);

export async function open(page, at = origin) {
  await page.goto(at);
  await page.waitForFunction(() => window.coinrig !== undefined, null, { timeout: 30000 });
}

export async function untilMain(page) {
  await page.waitForFunction(() => window.coinrig.run("screen").screen === 1, null, { timeout: 30000 });
  await quiet(page);  // the main screen's first decisions and slides
}

// Until `count` more of the page's frames have run.
export async function frames(page, count = 2) {
  const start = await page.evaluate(() => window.coinrig.frameCount());
  await page.waitForFunction(([from, n]) => window.coinrig.frameCount() >= from + n, [start, count]);
}

// Until the screen is at rest: `count` frames in a row drew the same texts at the same places
// (to a CSS pixel), so that what a slide, a list's refresh or a decision changes has shown.
// A label that changes now and then (the balance, once a second) leaves enough frames between.
export async function quiet(page, count = 5) {
  await page.evaluate(() => { window.coinrigQuiet = { frame: -1, look: "", same: 0 }; });
  await page.waitForFunction((need) => {
    const q = window.coinrigQuiet;
    const frame = window.coinrig.frameCount();
    if (frame === q.frame) return false;
    const look = JSON.stringify(window.coinrig.texts().map((t) =>
      [t.text, Math.round(t.drawn.x), Math.round(t.drawn.y), Math.round(t.drawn.width)]));
    q.same = look === q.look ? q.same + 1 : 0;
    q.frame = frame;
    q.look = look;
    return q.same >= need;
  }, count, { timeout: 30000 });
}

// Until the element is shown (or hidden), then the screen is at rest.
export async function until(page, name, shown = true) {
  await page.waitForFunction(([n, s]) => window.coinrig.run(`element ${n}`).shown === s, [name, shown],
                             { timeout: 30000 });
  await quiet(page);
}

// A finger on the middle of the element, where the page says it is.
export async function touch(page, name) {
  const r = await run(page, `rect ${name}`);
  assert.ok(r.width > 0 && r.height > 0, `${name} is on the page: ${JSON.stringify(r)}`);
  await page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
  await frames(page);
}

export const fields = async (page, component) => (await run(page, `inspect ${component}`)).fields;

export async function shot(page, name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `${name}.png`) });
}

// Files put into the page's storage before the game loads, as IDBFS keeps them; a name
// with folders ("backups/backup-000001/score.data") brings its folders along.
export async function seed(page, files, at = origin) {
  await page.goto(`${at}manifest.webmanifest`);
  const entries = Object.entries(files).map(([name, bytes]) => [name, Array.from(bytes)]);
  await page.evaluate((list) => new Promise((done, fail) => {
    const folders = new Set();
    for (const [name] of list) {
      const parts = name.split("/");
      for (let i = 1; i < parts.length; ++i) folders.add(parts.slice(0, i).join("/"));
    }
    const request = indexedDB.open("/data", 21);
    request.onupgradeneeded = () => {
      const store = request.result.createObjectStore("FILE_DATA");
      store.createIndex("timestamp", "timestamp", { unique: false });
    };
    request.onerror = () => fail(request.error);
    request.onsuccess = () => {
      const tx = request.result.transaction(["FILE_DATA"], "readwrite");
      const store = tx.objectStore("FILE_DATA");
      store.put({ timestamp: new Date(), mode: 0o40777 }, "/data");
      for (const folder of folders) store.put({ timestamp: new Date(), mode: 0o40777 }, `/data/${folder}`);
      for (const [name, bytes] of list)
        store.put({ timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(bytes) }, `/data/${name}`);
      tx.oncomplete = () => done();
      tx.onerror = () => fail(tx.error);
    };
  }), entries);
}

// What the page's storage holds, once the game's writes are flushed (or as the frames' own
// write-backs left it): name -> bytes.
export async function stored(page, { flush = true } = {}) {
  if (flush) assert.equal(await page.evaluate(() => window.coinrig.flush()), true, "every save is stored");
  const list = await page.evaluate(() => new Promise((done, fail) => {
    const request = indexedDB.open("/data", 21);
    request.onerror = () => fail(request.error);
    request.onsuccess = () => {
      const out = {};
      const cursor = request.result.transaction(["FILE_DATA"]).objectStore("FILE_DATA").openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return done(out);
        if (c.value.contents) out[c.key.slice("/data/".length)] = Array.from(c.value.contents);
        c.continue();
      };
    };
  }));
  return Object.fromEntries(Object.entries(list).map(([k, v]) => [k, Buffer.from(v)]));
}

// Until the page's storage holds these bytes for each named file, written back by the page
// itself (no flush): name -> bytes.
export async function untilStored(page, files) {
  const want = Object.entries(files).map(([name, bytes]) => [`/data/${name}`, Array.from(bytes)]);
  await page.waitForFunction((list) => new Promise((done) => {
    const request = indexedDB.open("/data", 21);
    request.onerror = () => done(false);
    request.onsuccess = () => {
      const store = request.result.transaction(["FILE_DATA"]).objectStore("FILE_DATA");
      let left = list.length;
      let same = true;
      for (const [key, bytes] of list) {
        const get = store.get(key);
        get.onsuccess = () => {
          const c = get.result?.contents;
          same = same && c !== undefined && c.length === bytes.length && c.every((b, i) => b === bytes[i]);
          if (--left === 0) done(same);
        };
        get.onerror = () => { same = false; if (--left === 0) done(false); };
      }
    };
  }), want, { polling: 100, timeout: 10000 });
}

// The desktop build's files after the same commands from the same files.
export function desktopPlay(files, script) {
  const dir = mkdtempSync(join(tmpdir(), "coinrig-web-"));
  try {
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(dir, name), bytes);
    execFileSync(desktop, ["script", "--data-dir", dir], { input: script });
    const read = (name) => readFileSync(join(dir, name));
    return read;
  } catch (error) {
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }
}

export const richScore = () => ({ "score.data": readFileSync(join(fixtures, "ScoreData_sample.data")) });

// A balance (and best score) of `coins`: the record's two doubles end the file, before its end byte.
export function balance(coins) {
  const bytes = Buffer.from(readFileSync(join(fixtures, "ScoreData_default.data")));
  bytes.writeDoubleLE(coins, bytes.length - 17);
  bytes.writeDoubleLE(coins, bytes.length - 9);
  return { "score.data": bytes };
}

export const SHOP_TABS = ["shop_cpu", "shop_gpu", "shop_ram", "shop_psu", "shop_cooling"];

// A pixel of the canvas at a page point (CSS pixels), as [r, g, b].
export const pixel = (page, x, y) => page.evaluate(([px, py]) => {
  const canvas = document.getElementById("game");
  const box = canvas.getBoundingClientRect();
  const scale = canvas.width / box.width;
  const data = canvas.getContext("2d").getImageData(Math.round((px - box.left) * scale),
                                                     Math.round((py - box.top) * scale), 1, 1).data;
  return [data[0], data[1], data[2]];
}, [x, y]);


// Until the element's rectangle on the page has a size: shown and not scrolled out of view.
export const visible = (page, name) =>
  page.waitForFunction((n) => window.coinrig.run(`rect ${n}`).width > 0, name);

// One more processor, bought as a finger buys it: the shop menu and the CPU list opened
// first when they are not, and the list at rest before its first row is tapped.
export async function buyCpu(page) {
  if (!(await run(page, "rect cpu_0")).width) {
    await touch(page, "menu_button");
    await visible(page, "shop_cpu");
    await touch(page, "shop_cpu");
    await visible(page, "cpu_0");
    await quiet(page);  // the list's slide
  }
  const count = (owned) => owned.reduce((sum, n) => sum + Number(n), 0);
  const before = count((await fields(page, "CPUShop")).owned);
  const tapped = await run(page, "tap cpu_0");
  assert.ok(!tapped?.error, JSON.stringify(tapped));
  await page.waitForFunction((n) => window.coinrig.run("inspect CPUShop").fields.owned
    .reduce((sum, k) => sum + Number(k), 0) > n, before);
}

// The page opened on a balance that buys anything, the tutorial closed. `started` waits for
// the page to be ready (by default, for its main screen).
export async function readyToBuy(page, { coins = 1e6, at = origin, started = untilMain } = {}) {
  await seed(page, balance(coins), at);
  await open(page, at);
  await started(page);
  await touch(page, "tutorial_close");
}

// A file dropped on the game, as a file manager drops one.
export async function dropFile(page, name, bytes) {
  const transfer = await page.evaluateHandle(([n, b]) => {
    const t = new DataTransfer();
    t.items.add(new File([new Uint8Array(b)], n));
    return t;
  }, [name, Array.from(bytes)]);
  await page.dispatchEvent("#game", "drop", { dataTransfer: transfer });
}
