// Save archives as other tools pack them (tests/fixtures/archives, made by Python's tarfile),
// dropped on the page: pax, GNU and "./" names import, gzip-compressed too (the browser
// decompresses it); a bzip2 file is named for what it is and changes nothing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { root, phone, run, open, untilMain, until, touch, stored, dropFile } from "./harness.js";

const archives = join(root, "tests/fixtures/archives");

function members(tar) {
  const out = {};
  for (let at = 0; at + 512 <= tar.length;) {
    const header = tar.subarray(at, at + 512);
    if (header.every((b) => b === 0)) break;
    const name = header.subarray(0, 100).toString().replace(/\0.*$/s, "");
    const size = parseInt(header.subarray(124, 136).toString().replace(/\0.*$/s, "").trim(), 8);
    out[name] = tar.subarray(at + 512, at + 512 + size);
    at += 512 + Math.ceil(size / 512) * 512;
  }
  return out;
}

const drop = (page, name) => dropFile(page, name, readFileSync(join(archives, name)));

const status = (page) => page.evaluate(() => window.coinrig.run("element save_status").text);

test("archives packed by other tools import in the page; a bzip2 file is named and changes nothing", async () => {
  const plain = members(readFileSync(join(archives, "plain.tar")));
  const { context, page } = await phone();
  await open(page);
  await untilMain(page);
  for (const name of ["pax.tar", "gnu.tar", "dot.tar", "pax.tar.gz"]) {
    await drop(page, name);
    await until(page, "import_question").catch(async () => assert.fail(`${name}: ${await status(page)}`));
    await touch(page, "import_confirm");
    await page.waitForFunction((n) => window.coinrig.run("element save_status").text === `Imported ${n}`, name,
                               { timeout: 20000 }).catch(async () => assert.fail(`${name}: ${await status(page)}`));
    await untilMain(page);
    const held = await stored(page);
    assert.deepEqual(held["cpuShop.data"], plain["cpuShop.data"], `${name}: cpuShop.data`);
  }
  const before = await stored(page);
  await drop(page, "dot.tar.bz2");
  await page.waitForFunction(() => window.coinrig.run("element save_status").text.startsWith("Not imported"));
  assert.match(await status(page), /bzip2-compressed/);
  assert.equal((await run(page, "element import_question")).shown, false, "nothing to ask about");
  assert.deepEqual((await stored(page))["cpuShop.data"], before["cpuShop.data"]);
  await context.close();
});
