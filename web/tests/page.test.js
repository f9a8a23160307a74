// The page in a phone's browser: Playwright driving Debian's chromium, headless, portrait,
// device-pixel ratio above 2, touch. Every touch is a real one at the element's rectangle,
// which the page reports through window.coinrig.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  desktop,
  PHONE,
  browser,
  origin,
  phone,
  run,
  open,
  untilMain,
  touch,
  frames,
  quiet,
  until,
  untilStored,
  fields,
  shot,
  seed,
  stored,
  desktopPlay,
  richScore,
  balance,
  SHOP_TABS,
  pixel,
} from "./harness.js";

test("the opening screen, then the main screen, sharp at the phone's pixel ratio", async () => {
  const { context, page } = await phone();
  await open(page);
  assert.equal((await run(page, "screen")).screen, 0);
  const backing = await page.evaluate(() => [document.getElementById("game").width, window.devicePixelRatio]);
  assert.equal(backing[0], Math.round(412 * 2.625));
  await shot(page, "opening");
  await untilMain(page);
  assert.equal((await run(page, "screen")).screen, 1);
  await context.close();
});

test("the tutorial advances by real taps", async () => {
  const { context, page } = await phone();
  await open(page);
  await untilMain(page);
  assert.equal((await fields(page, "Tutorial")).clicks, 0);
  await touch(page, "tutorial_tap");
  await touch(page, "tutorial_tap");
  assert.equal((await fields(page, "Tutorial")).clicks, 2);
  await context.close();
});

// Counts the page's IndexedDB writes made inside an animation frame's callback and outside.
function countStores() {
  const counts = { inFrame: 0, outside: 0 };
  window.coinrigStores = counts;
  let inFrame = false;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((now) => {
    inFrame = true;
    try {
      callback(now);
    } finally {
      inFrame = false;
    }
  });
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    ++counts[inFrame ? "inFrame" : "outside"];
    return put.apply(this, args);
  };
}

test("a processor bought by a touch on its row stays bought after a reload, in the desktop's bytes", async () => {
  const { context, page } = await phone();
  await seed(page, richScore());
  await page.addInitScript(countStores);
  await open(page);
  await untilMain(page);
  await touch(page, "menu_button");
  await quiet(page);
  await touch(page, "shop_cpu");
  await quiet(page);
  await touch(page, "cpu_0");
  assert.equal((await fields(page, "CPUShop")).owned[0], 1);
  const read = desktopPlay(richScore(), "launch main\nadvance 1\ntap menu_button\nadvance 1\ntap shop_cpu\ntap cpu_0\nquit\n");
  const names = ["cpuShop.data", "installed.data"];
  // The frames' own write-backs store the purchase, without waiting for the page to hide.
  await untilStored(page, Object.fromEntries(names.map((name) => [name, read(name)])));
  const early = await stored(page, { flush: false });
  for (const name of names) assert.deepEqual(early[name], read(name), `${name} before a flush`);
  // Written back in the task after the frame, never inside the frame's callback.
  const stores = await page.evaluate(() => window.coinrigStores);
  assert.ok(stores.outside > 0 && stores.inFrame === 0, JSON.stringify(stores));
  const files = await stored(page);
  for (const name of names) assert.deepEqual(files[name], read(name), name);

  await page.reload();
  await page.waitForFunction(() => window.coinrig !== undefined);
  await untilMain(page);
  assert.equal((await fields(page, "CPUShop")).owned[0], 1);
  await context.close();
});

test("an hour away with the page closed pays the offline income, shown and collected", async () => {
  const { context, page } = await phone();
  await seed(page, richScore());
  await open(page);
  await untilMain(page);
  await touch(page, "menu_button");
  await quiet(page);
  await touch(page, "shop_ram");
  await quiet(page);
  await touch(page, "ram1_0");
  assert.ok((await fields(page, "Score")).ramOneMining > 0);
  await stored(page);
  await page.close();

  const later = await context.newPage();
  await later.addInitScript(() => {
    const shift = 3600 * 1000;
    const now = Date.now.bind(Date);
    Date.now = () => now() + shift;
  });
  await open(later);
  await untilMain(later);
  const offline = await fields(later, "OfflineIncome");
  assert.ok(offline.timeDiff >= 3600 && offline.timeDiff < 3700, `away ${offline.timeDiff}`);
  assert.equal((await run(later, "element offline_panel")).shown, true);
  await shot(later, "offline");
  const before = (await fields(later, "Score")).score;
  await touch(later, "offline_collect");
  const after = (await fields(later, "Score")).score;
  assert.ok(after - before >= offline.scoreToAdd * 0.99, `${before} -> ${after}`);
  assert.equal((await run(later, "element offline_panel")).shown, false);
  await context.close();
});

test("mute is kept across a reload", async () => {
  const { context, page } = await phone();
  await open(page);
  await untilMain(page);
  await touch(page, "mute_button");
  assert.equal((await run(page, "prefs")).prefs.muted, 1);
  await stored(page);
  await page.reload();
  await page.waitForFunction(() => window.coinrig !== undefined);
  await untilMain(page);
  assert.equal((await run(page, "prefs")).prefs.muted, 1);
  await context.close();
});

test("a rotation letterboxes the canvas and touches still land", async () => {
  const { context, page } = await phone();
  await open(page);
  await untilMain(page);
  await page.setViewportSize({ width: 915, height: 412 });
  const width = 412 * 1080 / 1920;
  await page.waitForFunction((w) => {
    const r = window.coinrig.run("rect mute_button");
    return r.x >= (915 - w) / 2 - 1 && r.x + r.width <= (915 + w) / 2 + 1;
  }, width);
  await frames(page);  // drawn at the new size
  const r = await run(page, "rect mute_button");
  assert.ok(r.x >= (915 - width) / 2 - 1 && r.x + r.width <= (915 + width) / 2 + 1, JSON.stringify(r));
  assert.deepEqual(await pixel(page, 20, 200), [0, 0, 0]);  // the bar beside the canvas
  await shot(page, "landscape");
  await touch(page, "mute_button");
  assert.equal((await run(page, "prefs")).prefs.muted, 1);
  await context.close();
});

test("pixels at element rectangles are the elements' colours", async () => {
  const { context, page } = await phone();
  await open(page);
  await untilMain(page);
  const panel = await run(page, "element tutorial_tap");
  assert.ok(panel.shown);
  // The case: its colour box at a corner inside, away from the parts it holds.
  const r = await run(page, "rect rig_case");
  const inside = await pixel(page, r.x + 3, r.y + 3);
  const look = await run(page, "element rig_case");
  const expected = look.color.slice(0, 3).map((c) => Math.round(c * 255));
  for (let i = 0; i < 3; ++i) assert.ok(Math.abs(inside[i] - expected[i]) <= 24, `${inside} vs ${expected}`);
  await context.close();
});

test("a damaged stored file is kept aside and the game starts", async () => {
  const { context, page } = await phone();
  await seed(page, { "score.data": Buffer.from("not a save file at all") });
  await open(page);
  await untilMain(page);
  const files = (await run(page, "files")).files;
  assert.ok("score.data.corrupt" in files, JSON.stringify(files));
  assert.equal((await fields(page, "Score")).score >= 0, true);
  const kept = await stored(page);
  assert.equal(kept["score.data.corrupt"].toString(), "not a save file at all");
  await context.close();
});

test("a second tab says the game is open elsewhere and leaves the saves alone", async () => {
  const { context, page } = await phone();
  await open(page);
  const second = await context.newPage();
  await second.goto(origin);
  await second.waitForFunction(() => document.getElementById("message").textContent.includes("another tab"));
  assert.equal(await second.evaluate(() => window.coinrig), undefined);
  await context.close();
});

test("after one visit the page plays with no network, installable in portrait", async () => {
  const { context, page } = await phone();
  await open(page);
  const manifest = await (await page.request.get(`${origin}manifest.webmanifest`)).json();
  assert.equal(manifest.orientation, "portrait");
  assert.equal(manifest.display, "fullscreen");
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(async () => (await caches.keys()).length > 0 &&
    (await (await caches.open((await caches.keys())[0])).keys()).length >= 12);
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.coinrig !== undefined, null, { timeout: 30000 });
  assert.equal((await run(page, "screen")).screen, 0);
  await context.close();
});

// Every text the last frame drew against its label's rectangle: wrapped, then shrunk, never
// wider or taller than the label.
async function expectTextsFit(page, what) {
  const texts = await page.evaluate(() => window.coinrig.texts());
  assert.ok(texts.length > 10, `${what}: texts drawn`);
  const slack = 0.75;  // CSS pixels: text lands on whole device pixels
  for (const t of texts) {
    if (t.label.width <= 0) continue;
    const where = `${what}: '${t.text}' at ${t.size} px`;
    assert.ok(t.drawn.width <= t.label.width + slack, `${where} is ${t.drawn.width} wide in ${t.label.width}`);
    assert.ok(t.drawn.height <= t.label.height + slack, `${where} is ${t.drawn.height} high in ${t.label.height}`);
  }
  return texts;
}

test("long balances and every shop list fit their labels in both number formats", async () => {
  for (const coins of [1e15, 1e30]) {
    const { context, page } = await phone();
    await seed(page, balance(coins));
    await open(page);
    await untilMain(page);
    await touch(page, "tutorial_close");
    for (const format of ["normal", "engineering"]) {
      const what = `${coins} ${format}`;
      if (format === "engineering") {
        await run(page, "tap format_button");
        // The balance takes the new pattern at its next refresh, up to 0.2 s later.
        await page.waitForFunction(() => window.coinrig.run("element balance").text.includes("E"), null,
                                   { timeout: 30000 });
      }
      await quiet(page);
      await expectTextsFit(page, `${what}, rig`);
      await shot(page, `balance-${coins === 1e15 ? "1e15" : "1e30"}-${format}`);
      // The balance is where the page says its label is, in the number format of the moment:
      // the label and what was drawn, read in one frame (a normal balance changes every tick).
      const { look, drawn } = await (await page.waitForFunction(() => {
        const shown = window.coinrig.run("element balance");
        const text = window.coinrig.texts().find((t) => t.text === shown.text);
        return text ? { look: shown, drawn: text } : false;
      }, null, { timeout: 30000 })).jsonValue();
      const label = await run(page, "rect balance");
      assert.ok(drawn, `${what}: the balance '${look.text}' is drawn`);
      for (const side of ["x", "y", "width", "height"]) assert.ok(Math.abs(drawn.label[side] - label[side]) < 1, side);
      if (coins === 1e30 && format === "normal") {
        // Too long for its line at its own size: drawn smaller, whole.
        const unshrunk = look.fontSize * (label.height / look.size[1]) * PHONE.deviceScaleFactor;
        assert.ok(look.text.length > 30 && drawn.size < unshrunk * 0.8, `'${look.text}' from ${unshrunk} px to ${drawn.size} px`);
      }
      await touch(page, "menu_button");
      await quiet(page);
      for (const tab of SHOP_TABS) {
        await touch(page, tab);
        await quiet(page);
        await expectTextsFit(page, `${what}, ${tab}`);
      }
      await touch(page, "menu_button");
      await quiet(page);
    }
    await context.close();
  }
});

test("the game's keys reach it, but not a field's typing nor the browser's shortcuts", async () => {
  const { context, page } = await phone();
  await open(page);
  await untilMain(page);
  await touch(page, "tutorial_close");
  const muted = async () => (await run(page, "prefs")).prefs.muted ?? 0;
  const picture = async () => (await run(page, "element mute_button")).picture;
  const sounding = await picture();
  await page.keyboard.press("Control+m");
  await page.keyboard.press("Alt+m");
  assert.equal(await muted(), 0, "shortcuts stay the browser's");
  await page.evaluate(() => {
    const field = document.createElement("input");
    field.id = "field";
    document.body.append(field);
    field.focus();
  });
  await page.keyboard.type("m3");
  assert.equal(await page.inputValue("#field"), "m3");
  assert.equal(await muted(), 0, "typing stays in the field");
  assert.equal((await run(page, "element ram1_0")).shown, false);
  await page.evaluate(() => document.getElementById("field").remove());

  await page.keyboard.press("m");
  assert.equal(await muted(), 1);
  assert.notEqual(await picture(), sounding, "the button shows it");
  // A shop tab's number brings the menu up on that list.
  await page.keyboard.press("1");
  await until(page, "cpu_0");
  assert.equal((await run(page, "element cpu_0")).shown, true);
  const before = await run(page, "rect cpu_0");
  await page.keyboard.press("PageDown");
  await frames(page);
  const after = await run(page, "rect cpu_0");
  // Moved up, clipped at the list's top, or out of its view altogether.
  const bottom = (r) => r.y + r.height;
  assert.ok(after.visible === false || bottom(after) < bottom(before) - 10,
            `the list scrolled: ${JSON.stringify(before)} -> ${JSON.stringify(after)}`);
  await context.close();
});

test("the statistics panel lists the keyboard's keys only where a keyboard is likely", async () => {
  const keysDrawn = async (page) => (await page.evaluate(() => window.coinrig.texts())).some((t) => t.text.startsWith("Keys:"));
  const openStats = async (page, press) => {
    await open(page);
    await untilMain(page);
    for (const name of ["tutorial_close", "menu_button", "stats_button"]) {
      await press(page, name);
      await quiet(page);
    }
    assert.equal((await run(page, "element stats_panel")).shown, true);
  };
  // A phone: touch only, until a key is pressed on an attached keyboard.
  const { context, page } = await phone();
  await openStats(page, touch);
  assert.equal(await keysDrawn(page), false, "a phone lists no keys");
  await page.keyboard.press("Shift");
  await page.waitForFunction(() => window.coinrig.texts().some((t) => t.text.startsWith("Keys:")));
  assert.equal(await keysDrawn(page), true, "a key pressed lists them");
  await context.close();
  // A desktop browser, with a mouse: listed from the start.
  const desk = await browser.newContext({ viewport: { width: 800, height: 900 } });
  const deskPage = await desk.newPage();
  await openStats(deskPage, async (p, name) => {
    const r = await run(p, `rect ${name}`);
    await p.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
    await frames(p);
  });
  assert.equal(await keysDrawn(deskPage), true, "a mouse's browser lists the keys");
  await desk.close();
});

// The files of a ustar archive: name -> bytes.
function untar(bytes) {
  const out = {};
  for (let at = 0; at + 512 <= bytes.length;) {
    const name = bytes.subarray(at, at + 100).toString("latin1").replace(/\0.*$/s, "");
    if (!name) break;
    const size = parseInt(bytes.subarray(at + 124, at + 136).toString("latin1").replace(/\0.*$/s, "").trim(), 8);
    out[name] = Buffer.from(bytes.subarray(at + 512, at + 512 + size));
    at += 512 + Math.ceil(size / 512) * 512;
  }
  return out;
}

const saveStatus = async (page) => (await run(page, "element save_status")).text;

async function buyCpu(page, row) {
  await touch(page, "shop_cpu");
  await quiet(page);
  await touch(page, row);
}

test("the statistics panel exports the saves as a download and imports a picked or dropped archive", async () => {
  const { context, page } = await phone();
  await seed(page, richScore());
  await open(page);
  await untilMain(page);
  await touch(page, "tutorial_close");
  await touch(page, "menu_button");
  await quiet(page);
  await buyCpu(page, "cpu_0");
  const owned = (await fields(page, "CPUShop")).owned.slice();

  await touch(page, "stats_button");
  await until(page, "stats_panel");
  const [download] = await Promise.all([page.waitForEvent("download"), touch(page, "save_export")]);
  const name = download.suggestedFilename();
  assert.match(name, /^coinrig-save-\d{4}-\d\d-\d\d-\d{6}\.tar$/);
  assert.equal(await saveStatus(page), `Saved to ${name}`);
  const dir = mkdtempSync(join(tmpdir(), "coinrig-export-"));
  try {
    const archivePath = join(dir, name);
    await download.saveAs(archivePath);
    const archive = readFileSync(archivePath);
    const exported = untar(archive);
    assert.ok("coinrig-manifest.json" in exported, Object.keys(exported).join(" "));
    const held = await stored(page);
    for (const file of ["cpuShop.data", "installed.data"]) assert.deepEqual(exported[file], held[file], file);

    // Changed since: a second processor.
    await touch(page, "stats_close");
    await buyCpu(page, "cpu_0");
    assert.notDeepEqual((await fields(page, "CPUShop")).owned, owned);

    await touch(page, "stats_button");
    await until(page, "stats_panel");
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), touch(page, "save_import")]);
    await chooser.setFiles(archivePath);
    await until(page, "import_question");
    await touch(page, "import_confirm");
    await page.waitForFunction((n) => window.coinrig.run("element save_status").text === `Imported ${n}`, name);
    await untilMain(page);
    assert.deepEqual((await fields(page, "CPUShop")).owned, owned);
    const back = await stored(page);
    for (const [file, bytes] of Object.entries(exported)) {
      if (file === "coinrig-manifest.json" || file === "score.data") continue;  // the rig has mined since
      if (file === "prefs.json") {
        // Stamped again at the start on it.
        const { lastOn, lastOnUtc, lastOnUtcFor, ...rest } = JSON.parse(bytes);
        const { lastOn: on, lastOnUtc: onUtc, lastOnUtcFor: onUtcFor, ...now } = JSON.parse(back[file]);
        assert.deepEqual(now, rest, file);
        continue;
      }
      assert.deepEqual(back[file], bytes, `${file} as exported`);
    }

    // A damaged archive dropped on the page: refused whole, the game as it was.
    const damaged = Buffer.from(archive);
    damaged[600] ^= 0x55;
    const dropped = await page.evaluateHandle((bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], "damaged.tar"));
      return transfer;
    }, Array.from(damaged));
    await page.dispatchEvent("#game", "drop", { dataTransfer: dropped });
    await page.waitForFunction(() => window.coinrig.run("element save_status").text.startsWith("Not imported: "));
    assert.deepEqual((await fields(page, "CPUShop")).owned, owned);
    const kept = await stored(page);
    assert.deepEqual(kept["cpuShop.data"], back["cpuShop.data"]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  await context.close();
});

// Waits until the tutorial's sentence has typed itself out.
async function sentenceShown(page) {
  await page.waitForFunction(() => !window.coinrig.run("inspect Dialog").fields.typing &&
                                   window.coinrig.run("element dialog_label").text !== "");
  await quiet(page);
}

// Waits until the overclock's ad has loaded and its menu is at rest.
async function adLoaded(page) {
  await page.waitForFunction(() => window.coinrig.run("inspect Overclock").fields.rewardedAd?.loaded === true);
  await quiet(page);
}

// What a player sees at a phone's viewport, step by step: every text fits its label at each,
// and the pictures for docs/screenshots/web/ when COINRIG_WEB_SHOTS is set.
async function looker(files) {
  const { context, page } = await phone();
  if (files) await seed(page, files);
  await open(page);
  await untilMain(page);
  const look = async (name) => {
    await expectTextsFit(page, name);
    await shot(page, name);
  };
  return { context, page, look };
}

test("a fresh start, every tutorial step and each overlay fit the phone's screen", async () => {
  const { context, page, look } = await looker();
  await sentenceShown(page);
  await look("fresh-start");
  let clicks = 0;
  for (const step of [1, 3, 7, 9, 11]) {
    for (; clicks < step; ++clicks) await touch(page, "tutorial_tap");
    await sentenceShown(page);
    await look(`tutorial-step-${step}`);
  }
  await touch(page, "tutorial_close");
  assert.equal((await run(page, "element tavik_holder")).shown, false);

  await touch(page, "overclock_button");
  await adLoaded(page);  // the menu slides up and the ad loads
  await look("overclock");
  await touch(page, "overclock_watch");
  await until(page, "ad_overlay");
  assert.equal((await run(page, "element ad_overlay")).shown, true);
  await look("rewarded-ad");
  await touch(page, "ad_close");
  await quiet(page);
  await touch(page, "overclock_button");
  await quiet(page);

  await run(page, "games signedin");
  await touch(page, "leaderboard_button");
  await until(page, "leaderboard_overlay");
  assert.equal((await run(page, "element leaderboard_overlay")).shown, true);
  await look("leaderboard");
  await touch(page, "leaderboard_close");
  await touch(page, "signin_button");  // signs out
  await until(page, "notice");
  assert.equal((await run(page, "element notice")).shown, true);
  await look("notice-signed-out");
  await touch(page, "signin_button");
  await until(page, "signin_overlay");
  assert.equal((await run(page, "element signin_overlay")).shown, true);
  await look("sign-in");
  await touch(page, "signin_close");
  await run(page, "ads noshow");  // the loaded ad then fails to show
  await touch(page, "overclock_button");
  await adLoaded(page);
  await touch(page, "overclock_watch");
  await until(page, "notice");
  assert.equal((await run(page, "element notice")).shown, true);
  await look("notice-no-ad");
  await context.close();
});

test("each shop list, the statistics and the specs fit the phone's screen", async () => {
  const { context, page, look } = await looker(balance(3000));
  await touch(page, "tutorial_close");
  await touch(page, "menu_button");
  await quiet(page);
  for (const shop of ["cpu", "gpu", "ram", "psu", "cooling"]) {
    await touch(page, `shop_${shop}`);
    await quiet(page);
    await look(`shop-${shop}`);
  }
  await touch(page, "stats_button");
  await until(page, "stats_panel");
  await look("stats");
  await touch(page, "stats_close");
  await touch(page, "menu_button");
  await quiet(page);
  await touch(page, "specs_button");
  await until(page, "specs_panel");
  assert.equal((await run(page, "element specs_panel")).shown, true);
  await look("specs");
  await context.close();
});
