// Updates of an installed page: a copy of the built folder served, then changed as a new
// build changes it. The new version is fetched in the background (only what changed),
// announced, and started on a tap with the rig as it was.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve } from "./server.js";
import { precache } from "../tools/precache.mjs";
import { site, phone, run, untilMain, fields, stored, buyCpu, readyToBuy } from "./harness.js";

const RIG_FILES = ["cpuShop.data", "installed.data", "gpuShop.data", "ramShopOne.data"];

async function started(page) {
  await page.waitForFunction(() => window.coinrig !== undefined && navigator.serviceWorker.controller !== null,
                             null, { timeout: 30000 });
  await untilMain(page);
}

// The next build, as `change` leaves the file `name`; then the page looks for it.
async function nextBuild(page, dir, served, name, change) {
  const path = join(dir, name);
  change(path);
  for (const compressed of [`${path}.br`, `${path}.gz`]) rmSync(compressed, { force: true });
  precache(dir, { icons: false });
  served.length = 0;
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
  await page.waitForFunction(() => window.coinrig.run("element update_ready").shown === true, null,
                             { timeout: 30000 });
  return served.filter((path) => path !== "/sw.js");
}

// A tap on update_ready: the page opens again in the new version, its rig as it was.
async function restart(page) {
  const before = await stored(page);
  const r = await run(page, "rect update_ready");
  assert.ok(r.height >= 44, `update_ready is ${r.height} CSS px high`);
  await Promise.all([page.waitForEvent("load", { timeout: 30000 }),
                     page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2)]);
  await started(page);
  assert.equal((await run(page, "element update_ready")).shown, false);
  const after = await stored(page, { flush: false });
  for (const file of RIG_FILES) assert.deepEqual(after[file], before[file], `${file} as it was`);
}

test("a new build is fetched alone, announced, and started on a tap with the rig as it was", async () => {
  const dir = mkdtempSync(join(tmpdir(), "coinrig-update-"));
  cpSync(site, dir, { recursive: true });
  const server = await serve(dir);
  const served = [];
  server.on("request", (request) => served.push(new URL(request.url, "http://x").pathname));
  const address = `http://127.0.0.1:${server.address().port}/`;
  const { context, page } = await phone();
  try {
    await readyToBuy(page, { at: address, started });
    await buyCpu(page);

    // One script changed: only it is downloaded; a purchase made while the update waits is kept.
    const fetched = await nextBuild(page, dir, served, "renderer.js", (path) => appendFileSync(path, "\n// B\n"));
    assert.deepEqual(fetched, ["/renderer.js"]);
    await buyCpu(page);
    const owned = (await fields(page, "CPUShop")).owned;
    await restart(page);
    assert.deepEqual((await fields(page, "CPUShop")).owned, owned);
    assert.ok((await page.evaluate(() => fetch("renderer.js").then((r) => r.text()))).endsWith("// B\n"));

    // Only the manifest changed: a new version too.
    const manifest = JSON.parse(readFileSync(join(dir, "manifest.webmanifest"), "utf8"));
    const fetchedManifest = await nextBuild(page, dir, served, "manifest.webmanifest", (path) => writeFileSync(
      path, JSON.stringify({ ...manifest, short_name: "Rig B" })));
    assert.deepEqual(fetchedManifest, ["/manifest.webmanifest"]);
    await restart(page);
    const now = await page.evaluate(() => fetch("manifest.webmanifest").then((r) => r.json()));
    assert.equal(now.short_name, "Rig B");
    assert.deepEqual((await fields(page, "CPUShop")).owned, owned);
  } finally {
    await context.close();
    server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});

test("a version that waited starts when the page is next opened, before the game", async () => {
  const dir = mkdtempSync(join(tmpdir(), "coinrig-update-"));
  cpSync(site, dir, { recursive: true });
  const server = await serve(dir);
  const served = [];
  server.on("request", (request) => served.push(new URL(request.url, "http://x").pathname));
  const address = `http://127.0.0.1:${server.address().port}/`;
  const { context, page } = await phone();
  try {
    await page.goto(address);
    await started(page);
    await nextBuild(page, dir, served, "audio.js", (path) => appendFileSync(path, "\n// B\n"));
    await page.close();
    const again = await context.newPage();
    await again.goto(address);
    await started(again);
    assert.ok((await again.evaluate(() => fetch("audio.js").then((r) => r.text()))).endsWith("// B\n"));
    assert.equal((await run(again, "element update_ready")).shown, false);
  } finally {
    await context.close();
    server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
