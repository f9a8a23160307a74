// The page's own ways of playing: the back gesture closes panels as Escape does.

import { test } from "node:test";
import assert from "node:assert/strict";
import { phone, run, open, untilMain, touch, fields } from "./harness.js";

const shown = async (page, name) => (await run(page, `element ${name}`)).shown;
const until = (page, line, key, value) =>
  page.waitForFunction(([l, k, v]) => window.coinrig.run(l)[k] === v, [line, key, value], { timeout: 10000 });

test("the back gesture closes the topmost panel, and with none open leaves the page", async () => {
  const { context, page } = await phone();
  await page.goto("about:blank");
  await open(page);
  await untilMain(page);
  // The tutorial is up at every launch: the page has an entry of its own for the gesture.
  await page.waitForFunction(() => history.state?.coinrig === "panel", null, { timeout: 10000 });
  await touch(page, "stats_button");
  await touch(page, "overclock_button");
  assert.equal(await shown(page, "stats_panel"), true);

  await page.goBack();
  await until(page, "element stats_panel", "shown", false);
  assert.equal((await fields(page, "overclock_menu/SlideMenu")).open, true, "one panel a gesture");
  await page.goBack();
  await page.waitForFunction(() => !window.coinrig.run("inspect overclock_menu/SlideMenu").fields.open, null,
                             { timeout: 10000 });
  await page.goBack();
  await until(page, "element tavik_holder", "shown", false);
  assert.ok(page.url().startsWith("http"), "still on the game's page");
  // Nothing open: the page's entry is gone and the gesture goes back to where the player came from.
  await page.waitForFunction(() => history.state?.coinrig !== "panel", null, { timeout: 10000 });
  await page.goBack();
  await page.waitForURL("about:blank", { timeout: 10000 });
  await context.close();
});
