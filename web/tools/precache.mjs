// Finishes the built page folder: its icons drawn (icons.mjs), then the service worker given
// the list of every file the page serves with a hash of each one's bytes. A new build whose
// files differ is a new service worker; an installed copy downloads only the files whose
// hash changed. Usage: node web/tools/precache.mjs OUT_DIR [--no-icons]
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { copyFileSync } from "node:fs";
import { makeIcons } from "./icons.mjs";

const ROOT = fileURLToPath(new URL("../..", import.meta.url));
// The manifest's screenshot: the phone's view of a rig, as the browser tests take it.
const SCREENSHOT = ["docs/screenshots/phone/late-game-rig.png", "screenshot-rig.png"];

const WORKER = "sw.js";
// Compressed copies a server may send in place of a file are not files of the page.
const SKIPPED = /\.(gz|br|zst)$/;
// Kept once asked for, not at install (a first visit stays small): the whole font, for a
// character outside its cut, and what only installing the game asks for.
const LATER = ["fonts/DejaVuSans-Bold.ttf", "icon-192.png", "icon-512.png", "icon-maskable-512.png",
               "apple-touch-icon.png", "favicon.ico", "screenshot-rig.png"];

function walk(dir, root = dir) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...walk(path, root));
    else out.push(relative(root, path).split(sep).join("/"));
  }
  return out;
}

export function precache(out, { icons = true, iconSource } = {}) {
  if (icons) {
    makeIcons(iconSource || join(out, "icon.svg"), out);
    copyFileSync(join(ROOT, SCREENSHOT[0]), join(out, SCREENSHOT[1]));
  }
  const files = {};
  for (const name of walk(out)) {
    if (name === WORKER || SKIPPED.test(name)) continue;
    files[name] = createHash("sha256").update(readFileSync(join(out, name))).digest("hex").slice(0, 16);
  }
  const version = createHash("sha256").update(JSON.stringify(files)).digest("hex").slice(0, 12);
  const path = join(out, WORKER);
  const worker = readFileSync(path, "utf8");
  const filled = worker
    .replace(/^const VERSION = .*;$/m, `const VERSION = "${version}";`)
    .replace(/^const FILES = .*;$/m, `const FILES = ${JSON.stringify(files)};`)
    .replace(/^const LATER = .*;$/m, `const LATER = ${JSON.stringify(LATER.filter((name) => name in files))};`);
  if (filled === worker && !worker.includes(version)) throw new Error(`${path} has no VERSION and FILES lines`);
  writeFileSync(path, filled);
  // Compressed copies of the worker made before are of its old bytes.
  for (const suffix of [".br", ".gz", ".zst"]) rmSync(path + suffix, { force: true });
  return { version, files };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (!out) {
    console.error("usage: node web/tools/precache.mjs OUT_DIR [--no-icons]");
    process.exit(2);
  }
  const { version, files } = precache(out, { icons: !process.argv.includes("--no-icons") });
  console.log(`precache: ${Object.keys(files).length} files, version ${version}`);
}
