// A static file server for the built page, as any web server would serve it.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const TYPES = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".svg": "image/svg+xml", ".ttf": "font/ttf", ".webmanifest": "application/manifest+json", ".png": "image/png",
};

export function serve(dir, port = 0) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const relative = normalize(path === "/" ? "/index.html" : path);
    if (relative.includes("..")) {
      response.writeHead(400).end();
      return;
    }
    try {
      const body = await readFile(join(dir, relative));
      response.writeHead(200, { "Content-Type": TYPES[extname(relative)] || "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}
