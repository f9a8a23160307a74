// The page's icons, drawn at build time from web/page/icon.svg with rsvg-convert (Debian's
// librsvg2-bin): the manifest's PNGs (192 and 512; a full-bleed 512 that a launcher may crop
// to its own shape), the 180 px apple-touch-icon, and favicon.ico, which browsers ask for
// whatever the page names.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

// The full-bleed picture: the rounded square's corners filled, the coin inside the middle
// four fifths that every launcher's mask keeps.
const fullBleed = (svg) => svg.replace(/(<rect\b[^>]*?)\s+rx="[^"]*"/, "$1");

function png(svg, size) {
  return execFileSync("rsvg-convert", ["--width", String(size), "--height", String(size), "--format", "png"],
                      { input: svg, maxBuffer: 16 << 20 });
}

// An .ico holding one PNG, as every browser since 2007 reads it.
function ico(pngBytes, size) {
  const header = Buffer.alloc(22);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);  // an icon
  header.writeUInt16LE(1, 4);  // one image
  header.writeUInt8(size >= 256 ? 0 : size, 6);
  header.writeUInt8(size >= 256 ? 0 : size, 7);
  header.writeUInt16LE(1, 10);   // colour planes
  header.writeUInt16LE(32, 12);  // bits per pixel
  header.writeUInt32LE(pngBytes.length, 14);
  header.writeUInt32LE(22, 18);
  return Buffer.concat([header, pngBytes]);
}

export function makeIcons(source, out) {
  const svg = readFileSync(source, "utf8");
  const square = fullBleed(svg);
  const files = {
    "icon-192.png": png(svg, 192),
    "icon-512.png": png(svg, 512),
    "icon-maskable-512.png": png(square, 512),
    "apple-touch-icon.png": png(square, 180),
    "favicon.ico": ico(png(svg, 48), 48),
  };
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(out, name), bytes);
  return Object.keys(files);
}
