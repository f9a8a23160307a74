// The page at home in the browser: storage that is kept asked for once installed, the
// reminder to export a week on while the browser may clear the saves, and the canvas sharp
// under a pinch zoom.
import { test } from "node:test";
import assert from "node:assert/strict";
import { phone, run, open, untilMain, touch, until, frames } from "./harness.js";

const WEEK_MS = 7 * 24 * 3600 * 1000;
const REMINDED_KEY = "coinrig-export-reminded";
const MAY_GO = "Saves may be cleared: install the game or export a copy";
const REMIND = "Saves may be cleared: export a copy (Export below) or install the game";
const KEPT = "Saves: kept by this browser";

// The browser's answers about its storage, and how often persist() was asked.
async function storageThatAsks(context, { persisted = false, grants = true, standalone = false } = {}) {
  await context.addInitScript(([kept, granted, installed]) => {
    window.persistAsked = 0;
    navigator.storage.persisted = async () => kept;
    navigator.storage.persist = async () => {
      window.persistAsked += 1;
      return granted;
    };
    if (installed) {
      // Opened from the home screen: the page's display mode is standalone.
      const real = window.matchMedia.bind(window);
      window.matchMedia = (query) => {
        if (!query.includes("display-mode")) return real(query);
        return { matches: true, media: query, onchange: null, addEventListener() {}, removeEventListener() {},
                 addListener() {}, removeListener() {} };
      };
    }
  }, [persisted, grants, standalone]);
}

const status = (page) => page.evaluate(() => window.coinrig.run("element storage_status").text);

test("an installed page asks for storage that is kept at its start, before any purchase", async () => {
  const { context, page } = await phone();
  await storageThatAsks(context, { standalone: true });
  await open(page);
  await untilMain(page);
  await page.waitForFunction(() => window.persistAsked === 1);
  await page.waitForFunction((text) => window.coinrig.run("element storage_status").text === text, KEPT);
  assert.equal((await run(page, "inspect CPUShop")).fields.owned.some((n) => Number(n) > 0), false, "nothing bought");
  await context.close();

  // The same page in a browser tab waits for the first purchase.
  const tab = await phone();
  await storageThatAsks(tab.context);
  await open(tab.page);
  await untilMain(tab.page);
  await frames(tab.page, 10);
  assert.equal(await tab.page.evaluate(() => window.persistAsked), 0);
  await tab.context.close();
});

test("a week after the first visit, saves the browser may clear ask for an export, once a week", async () => {
  const cases = [
    { name: "six days on", since: 6 * 24 * 3600 * 1000, shows: MAY_GO },
    { name: "eight days on", since: 8 * 24 * 3600 * 1000, shows: REMIND },
  ];
  for (const c of cases) {
    const { context, page } = await phone();
    await storageThatAsks(context, { grants: false });
    await context.addInitScript(([key, at]) => {
      try {
        localStorage.setItem(key, String(at));
      } catch {
        // a frame without storage of its own
      }
    }, [REMINDED_KEY, Date.now() - c.since]);
    await open(page);
    await untilMain(page);
    await page.waitForFunction((text) => window.coinrig.run("element storage_status").text === text, c.shows)
      .catch(async () => assert.fail(`${c.name}: ${await status(page)}`));
    if (c.shows === REMIND) {
      // An export answers it: the next reminder is a week away.
      await touch(page, "tutorial_close");
      await touch(page, "stats_button");
      await until(page, "stats_panel");
      await Promise.all([page.waitForEvent("download"), touch(page, "save_export")]);
      await page.waitForFunction((text) => window.coinrig.run("element storage_status").text === text, MAY_GO);
      const next = await page.evaluate((key) => Number(localStorage.getItem(key)), REMINDED_KEY);
      assert.ok(Date.now() - next < WEEK_MS / 7, "the week starts again at the export");
    }
    await context.close();
  }

  // Kept by the browser: no reminder, however long ago.
  const { context, page } = await phone();
  await storageThatAsks(context, { persisted: true });
  await context.addInitScript(([key]) => {
    try {
      localStorage.setItem(key, "1");
    } catch {
      // a frame without storage of its own
    }
  }, [REMINDED_KEY]);
  await open(page);
  await untilMain(page);
  await page.waitForFunction((text) => window.coinrig.run("element storage_status").text === text, KEPT);
  await context.close();
});

test("pinch-zoomed, the canvas is drawn at the zoom's pixels and stays sharp", async () => {
  const { context, page } = await phone();
  await open(page);
  await untilMain(page);
  // The page lets the player zoom at all.
  const viewport = await page.evaluate(() => document.querySelector("meta[name=viewport]").content);
  assert.doesNotMatch(viewport, /user-scalable\s*=\s*(no|0)|maximum-scale\s*=\s*1(\.0*)?\b/);
  const backing = () => page.evaluate(() => {
    const canvas = document.getElementById("game");
    return { width: canvas.width, css: canvas.getBoundingClientRect().width, ratio: window.devicePixelRatio,
             scale: window.visualViewport.scale };
  });
  const before = await backing();
  assert.equal(before.scale, 1);
  assert.equal(before.width, Math.round(before.css * before.ratio));
  const cdp = await context.newCDPSession(page);
  for (const zoom of [2, 3]) {
    await cdp.send("Emulation.setPageScaleFactor", { pageScaleFactor: zoom });
    await page.waitForFunction((z) => window.visualViewport.scale === z, zoom);
    await page.waitForFunction((z) => {
      const canvas = document.getElementById("game");
      const css = canvas.getBoundingClientRect().width;
      return canvas.width === Math.round(css * window.devicePixelRatio * z);
    }, zoom, { timeout: 10000 });
  }
  // Back to no zoom: the backing pixels come down again.
  await cdp.send("Emulation.setPageScaleFactor", { pageScaleFactor: 1 });
  await page.waitForFunction((w) => document.getElementById("game").width === w, before.width);
  await context.close();
});
