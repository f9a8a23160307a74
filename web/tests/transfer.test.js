// The first visit's size: every byte the servers send a fresh phone (headers, bodies, the
// service worker's own fetches), counted on the wire until the main screen is playable, through
// the documented server (scripts/serve-web.py, as scripts/play-web.sh runs it) and the tests'.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { request } from "node:http";
import { createServer, connect } from "node:net";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliDecompressSync, gunzipSync } from "node:zlib";
import { browser, root, site, PHONE } from "./harness.js";
import { serve } from "./server.js";

const BUDGET = 500 * 1000;

async function documentedServer() {
  const child = spawn("python3", [join(root, "scripts/serve-web.py"), "--port", "0", site],
                      { stdio: ["ignore", "pipe", "inherit"], env: { ...process.env, COINRIG_SERVE_QUIET: "1" } });
  const port = await new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const m = /serving on (\d+)/.exec(text);
      if (m) resolve(Number(m[1]));
    });
    child.on("exit", (code) => reject(new Error(`serve-web.py ended: ${code}`)));
  });
  return { port, close: () => child.kill() };
}

async function testsServer() {
  const server = await serve(site);
  return { port: server.address().port, close: () => server.close() };
}

const SERVERS = [["scripts/serve-web.py", documentedServer], ["web/tests/server.js", testsServer]];

// A proxy in front of the server that counts what goes back to the browser.
async function counter(port) {
  const tally = { bytes: 0 };
  const sockets = new Set();
  const proxy = createServer((client) => {
    const upstream = connect(port, "127.0.0.1");
    sockets.add(client).add(upstream);
    client.pipe(upstream);
    upstream.on("data", (chunk) => { tally.bytes += chunk.length; });
    upstream.pipe(client);
    const end = () => { client.destroy(); upstream.destroy(); };
    client.on("error", end).on("close", end);
    upstream.on("error", end).on("close", end);
  });
  await new Promise((resolve) => proxy.listen(0, "127.0.0.1", resolve));
  return { tally, port: proxy.address().port,
           close: () => { for (const s of sockets) s.destroy(); proxy.close(); } };
}

function fetchRaw(port, path, acceptEncoding) {
  return new Promise((resolve, reject) => {
    const headers = acceptEncoding === undefined ? {} : { "Accept-Encoding": acceptEncoding };
    request({ host: "127.0.0.1", port, path, headers }, (response) => {
      const parts = [];
      response.on("data", (c) => parts.push(c));
      response.on("end", () => resolve({ headers: response.headers, body: Buffer.concat(parts) }));
    }).on("error", reject).end();
  });
}

for (const [name, start] of SERVERS) {
  test(`${name}: a first visit is under ${BUDGET} bytes until the game is playable`, async () => {
    const server = await start();
    const proxy = await counter(server.port);
    const context = await browser.newContext(PHONE);
    try {
      const page = await context.newPage();
      const fetched = new Map();
      page.on("response", (response) => {
        fetched.set(new URL(response.url()).pathname, response.headers()["content-encoding"] || "");
      });
      await page.goto(`http://127.0.0.1:${proxy.port}/`);
      await page.waitForFunction(() => window.coinrig !== undefined && window.coinrig.run("screen").screen === 1 &&
                                 window.coinrig.frameCount() > 0, null, { timeout: 60000 });
      const bytes = proxy.tally.bytes;
      console.log(`${name}: ${bytes} bytes before the main screen was playable`);
      assert.ok(bytes <= BUDGET, `${bytes} bytes transferred, over ${BUDGET}`);
      for (const file of ["/coinrig.wasm", "/coinrig.data", "/coinrig.js", "/main.js"])
        assert.equal(fetched.get(file), "br", `${file} came brotli-compressed`);
      assert.equal(fetched.has("/fonts/DejaVuSans-Bold.ttf"), false, "the whole font waits for a character outside the cut");
      assert.ok(fetched.has("/fonts/coinrig-text.woff2"), "the cut font is the one loaded");

      // A character outside the cut brings the whole font.
      await page.evaluate(() => document.fonts.load("20px CoinRigText", "\u0416"));
      await page.waitForFunction(() => [...document.fonts].some((f) => f.status === "loaded" && f.unicodeRange.includes("10FFFF")));
      assert.ok(fetched.has("/fonts/DejaVuSans-Bold.ttf"), "the whole font was fetched for a character outside the cut");
    } finally {
      await context.close();
      proxy.close();
      server.close();
    }
  });

  test(`${name}: each encoding as the request accepts it, the same bytes once decoded`, async () => {
    const server = await start();
    try {
      const original = readFileSync(join(site, "coinrig.wasm"));
      const CASES = [
        ["gzip, deflate, br", "br"],
        ["gzip", "gzip"],
        ["br;q=0, gzip;q=0.5", "gzip"],
        ["identity", undefined],
        [undefined, undefined],
      ];
      for (const [accept, coding] of CASES) {
        const { headers, body } = await fetchRaw(server.port, "/coinrig.wasm", accept);
        assert.equal(headers["content-encoding"], coding, `Accept-Encoding: ${accept}`);
        assert.equal(headers["content-type"], "application/wasm");
        assert.equal(Number(headers["content-length"]), body.length);
        const decoded = coding === "br" ? brotliDecompressSync(body) : coding === "gzip" ? gunzipSync(body) : body;
        assert.ok(decoded.equals(original), `Accept-Encoding: ${accept}: the module's bytes`);
      }
      const index = await fetchRaw(server.port, "/", "br");
      assert.equal(index.headers["content-type"], "text/html");
      assert.ok(brotliDecompressSync(index.body).equals(readFileSync(join(site, "index.html"))));
      const font = await fetchRaw(server.port, "/fonts/coinrig-text.woff2", "br, gzip");
      assert.equal(font.headers["content-encoding"], undefined, "woff2 is compressed already");
      assert.equal(font.headers["content-type"], "font/woff2");
      assert.equal((await fetchRaw(server.port, "/no-such-file.js", "br")).headers["content-encoding"], undefined);
    } finally {
      server.close();
    }
  });
}
