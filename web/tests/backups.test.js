// The page's backups and the question before a set replaces the rig: the desktop's daily
// copies kept in the browser's storage, listed with their dates and balances, restored
// only after a yes; an archive dropped or picked asks the same, and a no changes nothing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { desktop, phone, run, open, untilMain, until, touch, fields, stored, seed, balance, shot, dropFile } from "./harness.js";

const PHONE_360 = { viewport: { width: 360, height: 740 }, deviceScaleFactor: 3 };

// "2027-01-04", `back` days before today, local time as the page reads it.
function day(back) {
  const d = new Date();
  d.setDate(d.getDate() - back);
  const two = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

// Every file under `dir` (the log aside), by its path inside it.
function tree(dir, prefix = "") {
  const out = {};
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) Object.assign(out, tree(path, `${prefix}${name}/`));
    else if (name !== "coinrig.log") out[`${prefix}${name}`] = readFileSync(path);
  }
  return out;
}

// The data folder of a desktop rig played at 10:00 on each of the seven days before
// yesterday, on a balance of 1000 times the day's number (1 for the oldest): the desktop's
// daily backups of those days, and its set.
function desktopWeek() {
  const dir = mkdtempSync(join(tmpdir(), "coinrig-web-backups-"));
  try {
    for (let n = 1; n <= 7; ++n) {
      writeFileSync(join(dir, "score.data"), balance(1000 * n)["score.data"]);
      execFileSync(desktop, ["script", "--data-dir", dir],
                   { input: `clock set ${day(9 - n)}T10:00:00\nlaunch main\nadvance 1\nquit\n` });
    }
    return tree(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const text = async (page, name) => (await run(page, `element ${name}`)).text;
const balanceOf = (scoreFile) => scoreFile.readDoubleLE(scoreFile.length - 17);
const backupFolders = (held) => [...new Set(Object.keys(held).filter((k) => k.startsWith("backups/"))
  .map((k) => k.split("/")[1]))].sort();

// Every control the player touches here is a finger's size, and every text of these
// elements readable: its font size times the interface units' CSS size.
async function sized(page, controls, labels) {
  for (const name of controls) {
    const r = await run(page, `rect ${name}`);
    assert.ok(r.height >= 44 && r.width >= 44, `${name} is ${r.width} x ${r.height} CSS px`);
  }
  for (const name of [...controls, ...labels]) {
    const element = await run(page, `element ${name}`);
    const r = await run(page, `rect ${name}`);
    const css = element.fontSize * (r.height / element.size[1]);
    assert.ok(css >= 12 - 1e-9, `${name}'s text is ${css} CSS px`);
  }
}

test("the daily copies live in the page's storage, listed newest first, and one comes back only after a yes", async () => {
  const week = desktopWeek();
  const { context, page } = await phone(PHONE_360);
  await seed(page, week);
  await open(page);
  await untilMain(page);
  await touch(page, "tutorial_close");
  // Today's copy joins the desktop's seven and the oldest goes: seven, in the page's storage.
  let held = await stored(page);
  const folders = backupFolders(held);
  assert.equal(folders.length, 7, folders.join(" "));
  assert.ok(!folders.includes("backup-000001"), "the oldest retired");

  await touch(page, "stats_button");
  await until(page, "stats_panel");
  await touch(page, "backups_button");
  await until(page, "backups_panel");
  const rows = [];
  for (let n = 1; n <= 7; ++n) rows.push(await text(page, `backup_restore_${n}`));
  assert.match(rows[0], new RegExp(`^${day(0)} \\d\\d:\\d\\d   70\\d\\d\\.\\d coins   daily$`));
  for (let n = 2; n <= 7; ++n) assert.equal(rows[n - 1], `${day(n)} 10:00   ${9 - n}000.0 coins   daily`);
  await sized(page, ["backups_close", "backup_restore_1", "backup_restore_7"], ["backups_title", "backups_note"]);
  await shot(page, "backups-360");

  // Asked, and answered no: the set and its backups stay as they were.
  await touch(page, "backup_restore_3");
  await until(page, "import_question");
  const question = await text(page, "import_question_text");
  assert.match(question, new RegExp(`^Replace this rig \\(70\\d\\d\\.\\d\\) with the backup of ${day(3)} 10:00 ` +
                                    "\\(6000\\.0\\)\\? Yours is kept as a backup\\.$"));
  await sized(page, ["import_confirm", "import_cancel"],
              ["import_question_title", "import_question_text", "import_question_mine", "import_question_theirs"]);
  await shot(page, "backup-question-360");
  held = await stored(page);
  await touch(page, "import_cancel");
  await until(page, "import_question", false);
  assert.equal(await text(page, "save_status"), "Nothing changed: your rig is as it was");
  const after = await stored(page);
  for (const [name, bytes] of Object.entries(held)) {
    // The rig mines on, and the games service's file takes its growing best score.
    if (name === "score.data" || name === "stats.json" || name === "games.json") continue;
    assert.deepEqual(after[name], bytes, name);
  }

  // Yes: the copy is the rig, and the rig it replaced the newest backup.
  await touch(page, "backup_restore_3");
  await until(page, "import_question");
  await touch(page, "import_confirm");
  await untilMain(page);
  const restored = await fields(page, "Score");
  assert.ok(restored.score >= 6000 && restored.score < 6100, `restored balance ${restored.score}`);
  held = await stored(page);
  assert.ok(balanceOf(held["score.data"]) < 6100, "stored as well");
  const newest = backupFolders(held).at(-1);
  assert.equal(JSON.parse(held[`backups/${newest}/backup.json`]).reason, "restore");
  assert.ok(balanceOf(held[`backups/${newest}/score.data`]) >= 7000, "the replaced rig kept");
  await page.reload();
  await page.waitForFunction(() => window.coinrig !== undefined, null, { timeout: 30000 });
  await untilMain(page);
  assert.ok((await fields(page, "Score")).score < 6100, "a reload plays on the restored rig");
  await context.close();
});

test("a dropped or picked archive asks with both rigs side by side; no and Escape change nothing", async () => {
  // The other rig, made and exported by the desktop build.
  const from = mkdtempSync(join(tmpdir(), "coinrig-web-other-"));
  let archive;
  try {
    const data = join(from, "data");
    execFileSync(desktop, ["script", "--data-dir", data], { input: "launch main\nadvance 1\nquit\n" });
    writeFileSync(join(data, "score.data"), balance(777)["score.data"]);
    execFileSync(desktop, ["save", "export", join(from, "other-rig.tar"), data]);
    archive = readFileSync(join(from, "other-rig.tar"));
  } finally {
    rmSync(from, { recursive: true, force: true });
  }
  const { context, page } = await phone(PHONE_360);
  await seed(page, balance(1234.5));
  await open(page);
  await untilMain(page);
  await touch(page, "tutorial_close");
  const before = await stored(page);
  const drop = async () => {
    await dropFile(page, "other-rig.tar", archive);
    await until(page, "import_question");
  };

  await drop();
  assert.match(await text(page, "import_question_text"),
               /^Replace this rig \(12\d\d\.\d\) with the one in other-rig\.tar \(777\.0\)\? Yours is kept as a backup\.$/);
  assert.match(await text(page, "import_question_mine"), /^THIS RIG\n12\d\d\.\d coins\nplaying now,\n/);
  assert.match(await text(page, "import_question_theirs"), /^REPLACED BY\n777\.0 coins\nsaved\n\d{4}-\d\d-\d\d \d\d:\d\d$/);
  await sized(page, ["import_confirm", "import_cancel"],
              ["import_question_title", "import_question_text", "import_question_mine", "import_question_theirs"]);
  await shot(page, "import-question-360");
  await touch(page, "import_cancel");
  await until(page, "import_question", false);
  await drop();
  await page.keyboard.press("Escape");
  await until(page, "import_question", false);
  assert.ok((await fields(page, "Score")).score >= 1234.5);
  const after = await stored(page);
  assert.deepEqual(backupFolders(after), backupFolders(before), "no backup of a change not made");
  assert.ok(balanceOf(after["score.data"]) >= 1234.5);

  // Dropped while the page is hidden (a phone's file picker hides it): asked once it is back.
  const hide = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await hide(true);
  await page.waitForFunction(() => window.coinrig.run("screen").screen === null);
  await dropFile(page, "other-rig.tar", archive);
  await hide(false);
  await untilMain(page);
  await until(page, "import_question");
  await touch(page, "import_cancel");
  await until(page, "import_question", false);

  // Picked with the file picker, and answered yes.
  await touch(page, "stats_button");
  await until(page, "stats_panel");
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), touch(page, "save_import")]);
  const dir = mkdtempSync(join(tmpdir(), "coinrig-web-pick-"));
  try {
    writeFileSync(join(dir, "other-rig.tar"), archive);
    await chooser.setFiles(join(dir, "other-rig.tar"));
    await until(page, "import_question");
    await touch(page, "import_confirm");
    await untilMain(page);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  assert.equal(await text(page, "save_status"), "Imported other-rig.tar");
  assert.ok((await fields(page, "Score")).score < 800);
  const imported = await stored(page);
  assert.ok(balanceOf(imported["score.data"]) < 800);
  await context.close();
});
