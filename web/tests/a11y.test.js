// Everyone can play: the controls as buttons a screen reader reads, Tab and Enter, the
// balance announced now and then, and a screen that holds still for reduced motion.
import { test } from "node:test";
import assert from "node:assert/strict";
import { balance, fields, open, phone, quiet, run, seed, shot, touch, untilMain } from "./harness.js";

const description = async (page) => (await run(page, "access")).access;

// Every button and dialog of the page's accessibility tree, in order: [role, name].
async function readerView(page) {
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const out = [];
  const walk = (node) => {
    if (node.role === "button" || node.role === "dialog") out.push([node.role, node.name]);
    for (const child of node.children || []) walk(child);
  };
  walk(tree);
  return out;
}

// Waits until the page's buttons are those of the game's description now.
async function untilLayerFollows(page) {
  await page.waitForFunction(() => {
    const d = window.coinrig.run("access").access;
    const shown = [...document.querySelectorAll("#access button")].map((b) => b.dataset.control);
    return JSON.stringify(shown) === JSON.stringify(d.controls.map((c) => c.name));
  }, null, { timeout: 10000 });
}

const focusedControl = (page) => page.evaluate(() => document.activeElement?.dataset?.control ?? null);

test("every control of the main screen and of a panel is a labelled button, in the game's order", async () => {
  const { context, page } = await phone();
  await open(page);
  await untilMain(page);
  await untilLayerFollows(page);
  let d = await description(page);
  let view = await readerView(page);
  assert.deepEqual(view.filter(([role]) => role === "button").map(([, name]) => name), d.controls.map((c) => c.label));
  const labels = d.controls.map((c) => c.label);
  for (const expected of ["Overclock", "Sound on", "Number format: normal", "Shop menu", "STATS", "Buy amount x1",
                          "CPU, selected", "GPU", "COOLING"])
    assert.ok(labels.includes(expected), `${expected} among ${JSON.stringify(labels)}`);

  // A shop's rows say their name, price, count, effect and whether they are affordable.
  await touch(page, "menu_button");
  await page.waitForFunction(() => window.coinrig.run("access").access.controls.some((c) => c.name === "cpu_0"));
  await untilLayerFollows(page);
  d = await description(page);
  const row = d.controls.find((c) => c.name === "cpu_0");
  assert.match(row.label, /^i3-2100, price 200, 0 owned, \+1\/S, (affordable|cannot afford)$/);
  view = await readerView(page);
  assert.ok(view.some(([role, name]) => role === "button" && name === row.label));

  // A panel is a dialog with its title, holding its own controls.
  await touch(page, "stats_button");
  await page.waitForFunction(() => window.coinrig.run("access").access.dialogs.length === 1);
  await untilLayerFollows(page);
  d = await description(page);
  assert.equal(d.dialogs[0].title, "STATISTICS");
  assert.match(d.dialogs[0].text, /Time played/);
  const inside = await page.evaluate(() =>
    [...document.querySelectorAll("#access [role=dialog] button")].map((b) => b.textContent));
  assert.deepEqual(inside, ["Close", "EXPORT", "IMPORT", "BACKUPS"]);
  view = await readerView(page);
  assert.ok(view.some(([role, name]) => role === "dialog" && name === "STATISTICS"), JSON.stringify(view));
  await shot(page, "a11y-panel");
  await context.close();
});

test("Tab and Shift+Tab go through the controls in reading order; Enter and Space press like a tap", async () => {
  const { context, page } = await phone();
  await open(page);
  await untilMain(page);
  await untilLayerFollows(page);
  const order = (await description(page)).controls.map((c) => c.name);
  const reached = [];
  for (let i = 0; i < order.length; ++i) {
    await page.keyboard.press("Tab");
    reached.push(await focusedControl(page));
  }
  assert.deepEqual(reached, order);
  await page.keyboard.press("Shift+Tab");
  assert.equal(await focusedControl(page), order[order.length - 2]);
  // The game's focus follows, and its ring is drawn around the control on the canvas.
  await page.waitForFunction((name) => {
    const d = window.coinrig.run("access").access;
    return d.focus >= 0 && d.controls[d.focus].name === name;
  }, order[order.length - 2]);

  // Enter on the mute button mutes, as a tap does; a tap on the canvas there unmutes.
  await page.focus('#access button[data-control="mute_button"]');
  const ring = await run(page, "rect mute_button");
  await page.waitForFunction(([x, y]) => {
    const canvas = document.getElementById("game");
    const box = canvas.getBoundingClientRect();
    const scale = canvas.width / box.width;
    const p = canvas.getContext("2d").getImageData(Math.round((x - box.left) * scale), Math.round((y - box.top) * scale), 1, 1).data;
    return p[0] > 230 && p[1] > 180 && p[2] < 60;  // the ring's yellow, just outside the control
  }, [ring.x + ring.width / 2, ring.y - 2.5]);
  const muted = (await fields(page, "Mute")).muted;
  await page.keyboard.press("Enter");
  await page.waitForFunction((was) => window.coinrig.run("inspect Mute").fields.muted !== was, muted);
  await page.waitForFunction(() => document.querySelector('#access button[data-control="mute_button"]').textContent === "Sound off");
  await touch(page, "mute_button");
  await page.waitForFunction((was) => window.coinrig.run("inspect Mute").fields.muted === was, muted);
  // Space too: the bulk amount moves on.
  await page.focus('#access button[data-control="buy_amount"]');
  await page.keyboard.press("Space");
  await page.waitForFunction(() => document.querySelector('#access button[data-control="buy_amount"]').textContent === "Buy amount x10");
  await context.close();
});

test("the focus moves into a panel that opens and back to its opener when it closes", async () => {
  const { context, page } = await phone();
  await open(page);
  await untilMain(page);
  await untilLayerFollows(page);
  await page.focus('#access button[data-control="stats_button"]');
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.activeElement?.dataset?.control === "stats_close", null, { timeout: 10000 });
  assert.equal(await page.evaluate(() => document.activeElement.closest("[role=dialog]")?.getAttribute("aria-label")), "STATISTICS");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.activeElement?.dataset?.control === "stats_button", null, { timeout: 10000 });
  assert.equal((await description(page)).dialogs.length, 0);
  await context.close();
});

test("the balance is text to read, announced politely at most every few seconds", async () => {
  const { context, page } = await phone();
  await open(page);
  await untilMain(page);
  await page.evaluate(() => {
    window.announcements = [];
    const live = document.getElementById("access-live");
    new MutationObserver(() => window.announcements.push([performance.now(), live.textContent]))
      .observe(live, { childList: true, characterData: true, subtree: true });
  });
  assert.equal(await page.getAttribute("#access-live", "aria-live"), "polite");
  await page.waitForFunction(() => window.announcements.length >= 2, null, { timeout: 20000 });
  const said = await page.evaluate(() => window.announcements);
  for (const [, text] of said) assert.match(text, /^Balance [0-9.]+, [0-9.]+ per second$/);
  for (let i = 1; i < said.length; ++i) assert.ok(said[i][0] - said[i - 1][0] >= 4900, JSON.stringify(said));
  // Between announcements the text a reader goes to follows the balance.
  const balance = (await run(page, "element balance")).text;
  await page.waitForFunction((b) => document.getElementById("access-status").textContent.startsWith(`Balance ${b}`) ||
                                    window.coinrig.run("element balance").text !== b, balance);
  await context.close();
});

// What changes because the rig's figures do, not because anything moves: the balance, the
// readings, and the hint of the way on, whose wait counts down and which comes up when the
// rate starts to fall.
const LIVE_FIGURES = ["balance", "rate", "next_goal", "cpu_overlay", "gpu_overlay", "gpu2_overlay", "cpu_temp",
                      "cpu_usage", "gpu_temp", "gpu_usage", "gpu2_temp", "gpu2_usage", "cpu_graph", "gpu_graph",
                      "gpu2_graph", "ram_monitor"];

// Where the live figures show now (a figure that is hidden has no place).
async function figures(page) {
  const out = [];
  for (const name of LIVE_FIGURES) {
    const r = await run(page, `rect ${name}`);
    if (r && r.width > 0) out.push(r);
  }
  return out;
}

// The canvas's pixels that differ between now and `ms` later, outside the places the live
// figures take at either moment.
async function changedPixels(page, ms) {
  const before = await figures(page);
  await page.evaluate(async (wait) => {
    const canvas = document.getElementById("game");
    const read = () => canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    window.coinrigShots = [read()];
    const start = performance.now();
    await new Promise((done) => {
      const check = () => (performance.now() - start >= wait ? done() : requestAnimationFrame(check));
      requestAnimationFrame(check);
    });
    window.coinrigShots.push(read());
  }, ms);
  const masks = [...before, ...await figures(page)];
  return page.evaluate((rects) => {
    const canvas = document.getElementById("game");
    const box = canvas.getBoundingClientRect();
    const scale = canvas.width / box.width;
    const [first, second] = window.coinrigShots;
    const masked = rects.map((r) => [(r.x - box.left) * scale - 3, (r.y - box.top) * scale - 3,
                                     (r.x + r.width - box.left) * scale + 3, (r.y + r.height - box.top) * scale + 3]);
    let changed = 0;
    for (let y = 0; y < canvas.height; ++y) {
      for (let x = 0; x < canvas.width; ++x) {
        const i = (y * canvas.width + x) * 4;
        if (first[i] === second[i] && first[i + 1] === second[i + 1] && first[i + 2] === second[i + 2]) continue;
        if (!masked.some(([x0, y0, x1, y1]) => x >= x0 && x <= x1 && y >= y0 && y <= y1)) ++changed;
      }
    }
    return changed;
  }, masks);
}

test("with reduced motion two screenshots a second apart differ only in the figures", async () => {
  for (const reducedMotion of ["reduce", "no-preference"]) {
    const { context, page } = await phone({ reducedMotion });
    await open(page);
    // With full motion the measure starts as soon as the main screen is up, while the first
    // sentence is typed: waiting for still texts would wait out the balance counting up.
    if (reducedMotion === "reduce") await untilMain(page);
    else await page.waitForFunction(() => window.coinrig.run("screen").screen === 1, null, { timeout: 30000 });
    const changed = await changedPixels(page, 1000);
    // With full motion the fans turn and the tutorial's sentence is typed out.
    if (reducedMotion === "reduce") assert.equal(changed, 0);
    else assert.ok(changed > 100, `${changed} pixels changed`);
    await context.close();
  }
});

// The contrast of every text of a shop row, from the canvas's pixels: the row's colour is
// the one most of a label's box shows, the text's the pixel furthest from it.
async function rowContrast(page, row) {
  const parts = ["name", "price", "count", "effect"].map((p) => `${row}_${p}`);
  const boxes = [];
  for (const name of parts) boxes.push([name, await run(page, `rect ${name}`)]);
  return page.evaluate((list) => {
    const canvas = document.getElementById("game");
    const box = canvas.getBoundingClientRect();
    const scale = canvas.width / box.width;
    const ctx = canvas.getContext("2d");
    const lin = (c) => { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
    const lum = (r, g, b) => 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    const sizes = new Map(window.coinrig.texts().map((t) => [t.text, t.size]));
    const out = {};
    for (const [name, r] of list) {
      if (!r || !(r.width > 0)) continue;
      const x = Math.round((r.x - box.left) * scale), y = Math.round((r.y - box.top) * scale);
      const w = Math.round(r.width * scale), h = Math.round(r.height * scale);
      const data = ctx.getImageData(x, y, w, h).data;
      const counts = new Map();
      for (let i = 0; i < data.length; i += 4) {
        const key = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        counts.set(key, (counts.get(key) || 0) + 1);
      }
      const bg = [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0];
      const lb = lum(bg >> 16, (bg >> 8) & 255, bg & 255);
      let best = 1;
      for (let i = 0; i < data.length; i += 4) {
        const l = lum(data[i], data[i + 1], data[i + 2]);
        best = Math.max(best, (Math.max(l, lb) + 0.05) / (Math.min(l, lb) + 0.05));
      }
      out[name] = { ratio: best, background: [bg >> 16, (bg >> 8) & 255, bg & 255] };
    }
    return out;
  }, boxes);
}

// Each row's texts: 4.5:1 under 18 px, 3:1 at or above.
function assertReadable(measured, sizes, state) {
  assert.ok(Object.keys(measured).length >= 3, `${state}: ${JSON.stringify(measured)}`);  // one-time rows count nothing
  for (const [name, { ratio, background }] of Object.entries(measured)) {
    const size = sizes[name] ?? 0;
    const needed = size >= 18 ? 3 : 4.5;
    assert.ok(ratio >= needed, `${state} ${name} (${size} px on ${background}): ${ratio.toFixed(2)}:1, needs ${needed}:1`);
  }
}

async function textSizes(page, row) {
  const out = {};
  for (const part of ["name", "price", "count", "effect"]) {
    const r = await run(page, `rect ${row}_${part}`);
    const drawn = await page.evaluate((box) => window.coinrig.texts().find((t) =>
      Math.abs(t.label.x - box.x) < 1 && Math.abs(t.label.y - box.y) < 1)?.size ?? 0, r);
    out[`${row}_${part}`] = drawn;
  }
  return out;
}

test("every text of a shop row reads at WCAG AA contrast, affordable, not and owned, from the pixels", async () => {
  for (const [coins, state] of [[0, "cannot afford"], [1e7, "affordable"]]) {
    const { context, page } = await phone();
    if (coins > 0) await seed(page, balance(coins));
    await open(page);
    await untilMain(page);
    await touch(page, "tutorial_close");
    for (const [tab, row] of [["shop_cpu", "cpu_0"], ["shop_cooling", "cooling_0"]]) {
      await touch(page, tab);
      await quiet(page);
      const label = (await description(page)).controls.find((c) => c.name === row)?.label ?? "";
      assert.ok(label.endsWith(state), `${row} is ${label}`);
      assertReadable(await rowContrast(page, row), await textSizes(page, row), `${row} ${state}`);
      await shot(page, `a11y-${row}-${coins}`);
    }
    if (coins > 0) {
      // Owned: one bought, its count shown, still affordable on this balance.
      await touch(page, "shop_cpu");
      await quiet(page);
      await touch(page, "cpu_0");
      await page.waitForFunction(() => window.coinrig.run("access").access.controls
        .some((c) => c.name === "cpu_0" && c.label.includes(", 1 owned")));
      await quiet(page);
      assertReadable(await rowContrast(page, "cpu_0"), await textSizes(page, "cpu_0"), "cpu_0 owned");
    }
    await context.close();
  }
});
