// A static file server for the built page, as scripts/serve-web.py serves it: a file the build
// compressed ahead (NAME.br, NAME.gz) goes out in the encoding the browser accepts.
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const TYPES = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".svg": "image/svg+xml", ".ttf": "font/ttf", ".woff2": "font/woff2", ".webmanifest": "application/manifest+json",
  ".png": "image/png",
};
const ENCODINGS = [["br", ".br"], ["gzip", ".gz"]];

// The codings an Accept-Encoding header allows (q=0 refuses one).
export function accepted(header) {
  const out = new Set();
  for (const part of (header || "").split(",")) {
    const [name, ...params] = part.trim().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    const weight = q ? Number(q.slice(2)) : 1;
    if (name && weight > 0) out.add(name.trim().toLowerCase());
  }
  return out;
}

async function firstFile(candidates) {
  for (const [coding, file] of candidates) {
    try {
      return { coding, body: await readFile(file) };
    } catch { /* the next one */ }
  }
  return null;
}

export function serve(dir, port = 0) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const relative = normalize(path === "/" ? "/index.html" : path);
    if (relative.includes("..")) {
      response.writeHead(400).end();
      return;
    }
    const file = join(dir, relative);
    // Dated as a server dates a static file, so the browser's cache may ask again cheaply.
    const modified = await stat(file).then((s) => Math.floor(s.mtimeMs / 1000) * 1000, () => null);
    const since = Date.parse(request.headers["if-modified-since"] || "");
    if (modified !== null && since >= modified) {
      response.writeHead(304, { "Vary": "Accept-Encoding", "Last-Modified": new Date(modified).toUTCString() }).end();
      return;
    }
    const codings = accepted(request.headers["accept-encoding"]);
    const found = await firstFile([...ENCODINGS.filter(([coding]) => codings.has(coding))
      .map(([coding, suffix]) => [coding, file + suffix]), [null, file]]);
    if (!found) {
      response.writeHead(404).end();
      return;
    }
    const headers = { "Content-Type": TYPES[extname(relative)] || "application/octet-stream",
                      "Content-Length": found.body.length, "Vary": "Accept-Encoding" };
    if (modified !== null) headers["Last-Modified"] = new Date(modified).toUTCString();
    if (found.coding) headers["Content-Encoding"] = found.coding;
    response.writeHead(200, headers);
    response.end(request.method === "HEAD" ? undefined : found.body);
  });
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}
