// The page's storage over long play and through its faults: memory that stays flat, stores
// that fail and come back, site data cleared under a running game, a second tab.
import { test } from "node:test";
import assert from "node:assert/strict";
import { serve } from "./server.js";
import { origin, site, phone, run, open, untilMain, fields, stored, buyCpu, readyToBuy } from "./harness.js";

const PURCHASE_FILES = ["cpuShop.data", "installed.data", "score.data"];

async function jsHeap(page, cdp) {
  await cdp.send("HeapProfiler.collectGarbage");
  await cdp.send("HeapProfiler.collectGarbage");
  return (await cdp.send("Runtime.getHeapUsage")).usedSize;
}

test("ten game hours of saves leave the JavaScript heap where the first hour left it", async () => {
  const { context, page } = await phone();
  await open(page);
  await untilMain(page);
  const cdp = await context.newCDPSession(page);
  await page.evaluate(() => window.coinrig.play(3600));
  assert.equal(await page.evaluate(() => window.coinrig.flush()), true);
  const first = await jsHeap(page, cdp);
  await page.evaluate(() => window.coinrig.play(9 * 3600));
  assert.equal(await page.evaluate(() => window.coinrig.flush()), true);
  const tenth = await jsHeap(page, cdp);
  assert.ok(Math.abs(tenth - first) <= first * 0.1, `heap after one hour ${first} bytes, after ten ${tenth}`);
  await context.close();
});

test("stores that fail keep a purchase whole, say so, and store it all once they work", async () => {
  const { context, page } = await phone();
  await readyToBuy(page);
  const before = await stored(page);
  await page.evaluate(() => {
    window.realPut = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function put() {
      throw new DOMException("no room", "QuotaExceededError");
    };
  });
  await buyCpu(page);
  await page.waitForFunction(() => window.coinrig.run("element storage_warning").shown &&
                                   window.coinrig.run("element storage_warning").text.startsWith("Saves are not being kept: "),
                             null, { timeout: 20000 });
  assert.equal(await page.evaluate(() => window.coinrig.flush()), false, "a flush that fails says so");
  // Nothing of the purchase reached the store: the coins paid and the part bought go together.
  const during = await stored(page, { flush: false });
  for (const file of PURCHASE_FILES) assert.deepEqual(during[file], before[file], `${file} as it was`);
  const statusText = (await run(page, "element storage_status")).text;
  assert.match(statusText, /^Saves are not being kept: the browser has no room left for them/);

  await page.evaluate(() => { IDBObjectStore.prototype.put = window.realPut; });
  // Tried again on its own: the warning goes and the store holds the game's files.
  await page.waitForFunction(() => window.coinrig.run("element storage_warning").shown === false,
                             null, { timeout: 20000 });
  const after = await stored(page, { flush: false });
  const whole = await stored(page);
  for (const file of ["cpuShop.data", "installed.data"]) {
    assert.notDeepEqual(after[file], before[file], `${file} stored after the failures`);
    assert.deepEqual(after[file], whole[file], `${file} as the game has it`);
  }
  await context.close();
});

test("site data cleared under a running game: the folder is stored again and a reload plays on", async () => {
  const { context, page } = await phone();
  await readyToBuy(page);
  await buyCpu(page);
  const owned = (await fields(page, "CPUShop")).owned;
  await stored(page);
  // Deleted as clearing the site's data deletes it: the page's connection is asked to close.
  const deleted = await page.evaluate(() => new Promise((done) => {
    const request = indexedDB.deleteDatabase("/data");
    request.onsuccess = () => done(true);
    request.onerror = () => done(false);
  }));
  assert.equal(deleted, true);
  // Stored again without a flush, by the page itself.
  await page.waitForFunction(() => new Promise((done) => {
    const request = indexedDB.open("/data", 21);
    request.onupgradeneeded = () => {
      request.transaction.abort();
      done(false);
    };
    request.onerror = () => done(false);
    request.onsuccess = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains("FILE_DATA")) {
        db.close();
        return done(false);
      }
      const get = db.transaction(["FILE_DATA"]).objectStore("FILE_DATA").get("/data/cpuShop.data");
      get.onsuccess = () => {
        db.close();
        done(get.result !== undefined);
      };
    };
  }), null, { timeout: 20000, polling: 500 });
  await page.reload();
  await page.waitForFunction(() => window.coinrig !== undefined, null, { timeout: 30000 });
  await untilMain(page);
  assert.deepEqual((await fields(page, "CPUShop")).owned, owned);
  await context.close();
});

test("a second tab waits while the first plays and takes over once it is closed", async () => {
  const { context, page } = await phone();
  await readyToBuy(page);
  await buyCpu(page);
  const owned = (await fields(page, "CPUShop")).owned;
  const second = await context.newPage();
  await second.goto(origin);
  await second.waitForFunction(() => document.getElementById("message").textContent.includes("another tab"));
  assert.equal(await second.evaluate(() => window.coinrig), undefined);
  await page.close();  // its saves stored as it goes
  await second.waitForFunction(() => window.coinrig !== undefined, null, { timeout: 30000 });
  await untilMain(second);
  assert.equal(await second.evaluate(() => getComputedStyle(document.getElementById("message")).display), "none");
  assert.deepEqual((await fields(second, "CPUShop")).owned, owned);
  await context.close();
});

test("a visit asks for nothing the site does not have", async () => {
  // Served here, where every request is seen: the browser fetches a favicon out of the page's view.
  const server = await serve(site);
  const missing = [];
  server.on("request", (request, response) => response.on("finish", () => {
    if (response.statusCode >= 400) missing.push(request.url);
  }));
  const address = `http://127.0.0.1:${server.address().port}/`;
  const { context, page } = await phone();
  try {
    await page.goto(address);
    await page.waitForFunction(() => window.coinrig !== undefined, null, { timeout: 30000 });
    await untilMain(page);
    await page.reload();
    await page.waitForFunction(() => window.coinrig !== undefined, null, { timeout: 30000 });
    await untilMain(page);
    await page.goto(`${address}manifest.webmanifest`);
    await page.goto(address);
    await page.waitForFunction(() => window.coinrig !== undefined, null, { timeout: 30000 });
    assert.deepEqual(missing, []);
  } finally {
    await context.close();
    server.close();
  }
});

test("the first purchase asks the browser to keep the saves, and the panel says whether it does", async () => {
  const { context, page } = await phone();
  await context.addInitScript(() => {
    window.persistAsked = 0;
    navigator.storage.persisted = async () => false;
    navigator.storage.persist = async () => {
      window.persistAsked += 1;
      return true;
    };
  });
  await readyToBuy(page);
  assert.equal(await page.evaluate(() => window.persistAsked), 0, "not asked before a purchase");
  assert.equal((await run(page, "element storage_status")).text,
               "Saves may be cleared: install the game or export a copy");
  await buyCpu(page);
  await page.waitForFunction(() => window.persistAsked === 1);
  await page.waitForFunction(() => window.coinrig.run("element storage_status").text === "Saves: kept by this browser");
  await buyCpu(page);
  assert.equal(await page.evaluate(() => window.persistAsked), 1, "asked once");
  await context.close();
});
