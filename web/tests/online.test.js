// The page against the real online service: PostgreSQL and Redis of the tests' own
// (scripts/services.sh, on free loopback ports), coinrig-server on a free port that allows the
// page's origin, and the page's deployment naming that server.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { cpSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { browser, site, root, PHONE, run, untilMain, touch, fields, stored, seed, balance, shot } from "./harness.js";
import { serve } from "./server.js";
import { precache } from "../tools/precache.mjs";

const serverProgram = process.env.COINRIG_SERVER || join(root, "build/dev/apps/coinrig-server");
const services = join(root, "scripts/services.sh");
let dir, server, url, pages, origin, started;

// Once, at the first test.
const ready = () => (started ??= startServices());

async function startServices() {
  dir = mkdtempSync(join(tmpdir(), "coinrig-online-web-"));
  // The page as a deployment serves it: a copy of the built page whose index names the server,
  // its offline list made again (scripts/play-web.sh --online does the same). Its origin is
  // the one the server allows.
  const copy = join(dir, "site");
  cpSync(site, copy, { recursive: true });
  rmSync(join(copy, "index.html.br"), { force: true });
  rmSync(join(copy, "index.html.gz"), { force: true });
  pages = await serve(copy);
  origin = `http://127.0.0.1:${pages.address().port}`;
  execFileSync(services, ["start", dir, "--ephemeral"], { stdio: ["ignore", "ignore", "inherit"] });
  const env = {};
  for (const line of readFileSync(join(dir, "services.env"), "utf8").split("\n")) {
    const at = line.indexOf("=");
    if (at > 0) env[line.slice(0, at)] = line.slice(at + 1).replace(/^"|"$/g, "");
  }
  const log = openSync(join(dir, "server.log"), "a");
  server = spawn(serverProgram, ["--database", env.DATABASE, "--redis-port", env.REDIS_PORT, "--port", "0",
                                 "--allow-origin", origin], { stdio: ["ignore", "pipe", log] });
  url = await new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.slice(0, text.indexOf("\n")).trim());
    });
    server.on("exit", (code) => reject(new Error(`coinrig-server stopped (${code}); see ${dir}/server.log`)));
  });
  const index = join(copy, "index.html");
  const named = readFileSync(index, "utf8")
    .replace('<meta name="coinrig-server" content="">', `<meta name="coinrig-server" content="${url}">`);
  assert.ok(named.includes(url), "the page names its server");
  writeFileSync(index, named);
  precache(copy, { icons: false });
}

after(async () => {
  pages?.close();
  if (server && server.exitCode === null) {
    const ended = new Promise((resolve) => server.on("exit", resolve));
    server.kill("SIGTERM");
    await ended;
  }
  if (dir) {
    execFileSync(services, ["stop", dir], { stdio: "ignore" });
    rmSync(dir, { recursive: true, force: true });
  }
});

async function onlinePhone() {
  await ready();
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  return { context, page };
}

async function openOnline(page) {
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => window.coinrig !== undefined, null, { timeout: 30000 });
  await untilMain(page);
}

const signedIn = (page) => page.waitForFunction(() => window.coinrig.run("inspect ServiceOverlay").fields.signedIn === true,
                                                null, { timeout: 20000 });

async function account(page) {
  const file = (await stored(page))["online.json"];
  assert.ok(file, "the account is kept in the page's storage");
  return JSON.parse(file.toString());
}

const ask = async (path, token) => {
  const response = await fetch(url + path, { headers: token ? { Authorization: `Bearer ${token}` } : {} });
  return { status: response.status, body: await response.json() };
};

// Until the server's answer to `path` passes `check`: the page's requests go out between its
// frames, so the server is asked again until it has them (at most 20 s).
async function untilServer(path, token, check) {
  const deadline = Date.now() + 20000;
  for (;;) {
    const answer = await ask(path, token);
    if (check(answer)) return answer;
    assert.ok(Date.now() < deadline, `${path}: ${JSON.stringify(answer)}`);
    await new Promise((resolve) => setImmediate(resolve));
  }
}

test("the page signs in anonymously, keeps its token in IndexedDB and sees its rank", async () => {
  const { context, page } = await onlinePhone();
  await openOnline(page);
  await signedIn(page);
  const kept = await account(page);
  assert.match(kept.token, /^[0-9a-f]{64}$/);
  assert.equal(kept.server, url);
  const me = await ask("/v1/account", kept.token);
  assert.equal(me.status, 200, "the server knows the page's token");

  await touch(page, "tutorial_close");
  await touch(page, "leaderboard_button");
  await page.waitForFunction(() => /^#\d+$/.test(window.coinrig.run("element leaderboard_rank").text), null,
                             { timeout: 20000 });
  const row = await run(page, "element leaderboard_row_1");
  assert.match(row.text, /^1\. \S/, "the board's top row, with its name");
  await shot(page, "online-leaderboard");

  // The week's tab asks the server again; its rank is the player's too.
  await touch(page, "leaderboard_tab_week");
  await page.waitForFunction(() => window.coinrig.run("inspect ServiceOverlay").fields.signedIn === true &&
                             /^#\d+$/.test(window.coinrig.run("element leaderboard_rank").text), null, { timeout: 20000 });

  // Opened again, the page is the same account: the token came back from IndexedDB.
  await page.reload();
  await page.waitForFunction(() => window.coinrig !== undefined, null, { timeout: 30000 });
  await untilMain(page);
  await signedIn(page);
  assert.equal((await account(page)).token, kept.token);
  await context.close();
});

test("the page's rig goes up after a purchase and again when the page is hidden", async () => {
  const { context, page } = await onlinePhone();
  await seed(page, balance(1e6), `${origin}/`);
  await openOnline(page);
  await signedIn(page);
  const { token } = await account(page);
  await touch(page, "tutorial_close");
  const owned = async () => (await fields(page, "CPUShop")).owned.reduce((sum, n) => sum + Number(n), 0);
  const before = await owned();
  await touch(page, "menu_button");
  await page.waitForFunction(() => window.coinrig.run("rect shop_cpu").width > 0);
  await touch(page, "shop_cpu");
  // Tapped once it can be: a tap on a row still sliding in is refused and changes nothing.
  await page.waitForFunction(() => !window.coinrig.run("tap cpu_0")?.error);
  assert.ok((await owned()) > before, "a processor bought");
  const first = await untilServer("/v1/save/info", token, (a) => a.status === 200);
  assert.match(first.body.device, /^(Android|iPhone|desktop) browser$/, "the device its saves name");

  // Hidden, the page stops the game and sends what changed since: a later version.
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    Object.defineProperty(document, "hidden", { value: true, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  const later = await untilServer("/v1/save/info", token, (a) => a.status === 200 && a.body.version > first.body.version);
  assert.ok(later.body.balance !== first.body.balance || later.body.version === first.body.version + 1);
  await context.close();
});

test("a rig another device saved since comes up beside the page's, and the page keeps its own", async () => {
  const { context, page } = await onlinePhone(), phoneSize = { width: 360, height: 740 };
  await page.setViewportSize(phoneSize);
  await seed(page, balance(1e6), `${origin}/`);
  await openOnline(page);
  await signedIn(page);
  const { token } = await account(page);
  await touch(page, "tutorial_close");
  const first = await untilServer("/v1/save/info", token, (a) => a.status === 200);

  // Another device of the account saves over it: the page's own set again, named "desk".
  const set = await fetch(`${url}/v1/save`, { headers: { Authorization: `Bearer ${token}` } });
  const put = await fetch(`${url}/v1/save?replaces=${first.body.version}&device=desk`, {
    method: "PUT", headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/x-tar" },
    body: new Uint8Array(await set.arrayBuffer()),
  });
  assert.equal(put.status, 200);

  // A purchase goes up within the minute after it, over the version the page knew.
  await touch(page, "menu_button");
  await page.waitForFunction(() => window.coinrig.run("rect shop_cpu").width > 0);
  await touch(page, "shop_cpu");
  await page.waitForFunction(() => !window.coinrig.run("tap cpu_0")?.error);
  await page.evaluate(() => window.coinrig.play(61));
  await page.waitForFunction(() => window.coinrig.run("element cloud_conflict").shown, null, { timeout: 20000 });
  await page.waitForFunction(() => window.coinrig.run("element cloud_theirs_device").text === "desk");
  const ours = await run(page, "element cloud_ours_device");
  assert.match(ours.text, /browser$/);
  for (const name of ["cloud_keep_ours", "cloud_take_theirs"]) {
    const r = await run(page, `rect ${name}`);
    assert.ok(r.width >= 44 && r.height >= 44, `${name} is a thumb's target at 360 px: ${JSON.stringify(r)}`);
  }
  const perUnit = (await run(page, "rect cloud_panel")).width / 900;  // CSS px per interface unit
  for (const name of ["cloud_message", "cloud_ours_heading", "cloud_ours_saved", "cloud_theirs_balance",
                      "cloud_keep_ours_text", "cloud_take_theirs_text"]) {
    const { fontSize } = await run(page, `element ${name}`);
    assert.ok(fontSize * perUnit >= 12, `${name}: ${fontSize * perUnit} CSS px`);
  }
  await shot(page, "online-conflict-360");

  // Kept: the page's rig goes up over the desk's, which stays as a backup in the page.
  await touch(page, "cloud_keep_ours");
  const kept = await untilServer("/v1/save/info", token, (a) => a.status === 200 && a.body.version > first.body.version + 1);
  assert.match(kept.body.device, /browser$/);
  await page.waitForFunction(() => !window.coinrig.run("element cloud_conflict").shown);
  const files = Object.keys(await stored(page));
  assert.ok(files.some((name) => name.startsWith("backups/")), `a backup kept: ${files.join(", ")}`);
  await context.close();
});
