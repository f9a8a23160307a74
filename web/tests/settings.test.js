// The settings panel in the page at a small phone's size: what a thumb can hit and what can be
// read, that the back gesture closes it, that its choices reach the game and survive a reload,
// and that the purchase feedback stops under reduced motion, the system's or the setting.
import { test } from "node:test";
import assert from "node:assert/strict";
import { balance, fields, frames, open, phone, quiet, run, seed, shot, touch, until, untilMain } from "./harness.js";

const SMALL = { viewport: { width: 360, height: 740 }, deviceScaleFactor: 3 };
const CONTROLS = ["settings_close", "settings_sound", "settings_notation_0", "settings_notation_1",
                  "settings_notation_2", "settings_motion", "settings_text_100", "settings_text_125"];

async function openPanel(page) {
  await touch(page, "settings_button");
  await until(page, "settings_panel");
}

test("the panel's controls are a thumb's size and its texts readable at 360 x 740", async () => {
  const { context, page } = await phone(SMALL);
  await open(page);
  await untilMain(page);
  await openPanel(page);
  await shot(page, "settings-360x740");
  for (const name of CONTROLS) {
    const r = await run(page, `rect ${name}`);
    assert.ok(r.width >= 44 && r.height >= 44, `${name} ${JSON.stringify(r)}`);
    assert.ok(r.x >= 0 && r.y >= 0 && r.x + r.width <= 360 && r.y + r.height <= 740, `${name} inside: ${JSON.stringify(r)}`);
  }
  // The panel's own texts (what lies under it is dimmed by its backdrop, not the panel's).
  const own = ["SETTINGS", "X", "SOUND", "ON", "NUMBERS", "NORMAL  1234567", "ENGINEERING  1.235E6", "LETTERS  1.23M",
               "MOTION", "FULL", "TEXT SIZE", "100 %", "125 %"];
  const frame = await run(page, "rect settings_frame");
  const dpr = await page.evaluate(() => window.devicePixelRatio);
  const texts = (await page.evaluate(() => window.coinrig.texts())).filter((t) => own.includes(t.text) &&
    t.drawn.x >= frame.x - 1 && t.drawn.x + t.drawn.width <= frame.x + frame.width + 1 &&
    t.drawn.y >= frame.y - 1 && t.drawn.y <= frame.y + frame.height);
  assert.deepEqual([...new Set(texts.map((t) => t.text))].sort(), [...own].sort());
  for (const t of texts) {
    const css = t.cssSize ?? t.size / dpr;
    assert.ok(css >= 12, `"${t.text}" drawn at ${css} CSS px`);
  }
  await context.close();
});

test("the back gesture closes the panel and leaves the game on the page", async () => {
  const { context, page } = await phone(SMALL);
  await open(page);
  await untilMain(page);
  const address = page.url();
  await openPanel(page);
  await page.goBack();
  await until(page, "settings_panel", false);
  assert.equal(page.url(), address);
  assert.equal((await run(page, "screen")).screen, 1);
  await context.close();
});

test("the choices reach the game, agree with the icons and survive a reload", async () => {
  const { context, page } = await phone(SMALL);
  await open(page);
  await untilMain(page);
  await openPanel(page);
  await touch(page, "settings_sound");
  await touch(page, "settings_notation_2");
  await touch(page, "settings_motion");
  await touch(page, "settings_text_125");
  await page.waitForFunction(() => window.coinrig.run("prefs").prefs.textSize === 125);
  const prefs = (await run(page, "prefs")).prefs;
  assert.equal(prefs.muted, 1);
  assert.equal(prefs.notation, 2);
  assert.equal(prefs.format ?? 0, 0);
  assert.equal(prefs.reducedMotion, 1);
  assert.equal((await fields(page, "Mute")).muted, true);
  assert.equal((await run(page, "element mute_button")).picture, "ui/sound_off");
  await touch(page, "settings_close");
  await until(page, "settings_panel", false);

  await page.evaluate(() => window.coinrig.flush());
  await page.reload();
  await page.waitForFunction(() => window.coinrig !== undefined, null, { timeout: 30000 });
  await untilMain(page);
  await openPanel(page);
  assert.equal((await run(page, "element settings_sound_text")).text, "OFF");
  assert.equal((await run(page, "element settings_notation_2")).picture, "ui/tab_selected");
  assert.equal((await run(page, "element settings_motion_text")).text, "REDUCED");
  assert.equal((await run(page, "element settings_text_125")).picture, "ui/tab_selected");
  await context.close();
});

// A purchase in the page: the gain rising from its row and the part lighting up, with full
// motion; neither under the system's reduced motion nor under the setting.
for (const [what, options, setting] of [["full motion", {}, false],
                                          ["the system's reduced motion", { reducedMotion: "reduce" }, false],
                                          ["the reduced-motion setting", {}, true]]) {
  test(`a purchase's feedback with ${what}`, async () => {
    const { context, page } = await phone({ ...SMALL, ...options });
    await seed(page, balance(1000));
    await open(page);
    await untilMain(page);
    if (setting) {
      await openPanel(page);
      await touch(page, "settings_motion");
      await touch(page, "settings_close");
      await until(page, "settings_panel", false);
    }
    await run(page, "tap tutorial_close");
    await touch(page, "menu_button");
    await quiet(page);
    await touch(page, "cpu_0");
    const seen = await page.evaluate(() => ({ gain: window.coinrig.run("element feedback_gain"),
                                             glow: window.coinrig.run("element feedback_glow") }));
    const reduced = what !== "full motion";
    assert.equal(seen.gain.shown, !reduced, JSON.stringify(seen.gain));
    assert.equal(seen.glow.shown, !reduced, JSON.stringify(seen.glow));
    if (!reduced) assert.equal(seen.gain.text, "+1/S");
    await shot(page, `feedback-${reduced ? "reduced" : "full"}`);
    await frames(page, 2);
    await context.close();
  });
}
