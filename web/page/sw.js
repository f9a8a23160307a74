// Offline play and updates. Every file of the page is kept, each under its name and the hash
// of its bytes; the build (web/tools/precache.mjs) writes the list below. A new build is a
// new worker: it fetches only the files whose hash changed, copies the others from the cache
// it replaces, and then waits. The page says a new version is ready; the worker takes over
// when the player taps that (after the page stored its saves and stopped), or when the page
// is next opened. One page never runs files of two builds. A file on the LATER list (the
// whole font, which only a character outside the font's cut needs; the icons and the
// screenshot that installing asks for) is kept once it is asked for. Each download is checked against its hash: a server part-way through an upload does not
// leave a mixed version behind.
const VERSION = "dev";
const FILES = {};
const LATER = [];
const CACHE = `coinrig-${VERSION}`;
const PREFIX = "coinrig-";

const scope = new URL(self.registration.scope);
const keyOf = (name, hash) => new URL(`${name}?v=${hash}`, scope).href;

// The file a request names, or null when it is none of the page's.
function fileOf(url) {
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = decodeURIComponent(url.pathname.slice(scope.pathname.length)) || "index.html";
  return name in FILES ? name : null;
}

async function hashOf(response) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", await response.arrayBuffer()));
  return Array.from(digest.subarray(0, 8), (b) => b.toString(16).padStart(2, "0")).join("");
}

// The file as this build has it: from the HTTP cache when that holds these bytes, else from
// the server. Null when neither does.
async function download(name) {
  for (const mode of ["default", "no-cache"]) {
    const response = await fetch(new URL(name, scope), { cache: mode });
    if (response.ok && (await hashOf(response.clone())) === FILES[name]) return response;
  }
  return null;
}

async function keep() {
  const cache = await caches.open(CACHE);
  const others = (await caches.keys()).filter((name) => name.startsWith(PREFIX) && name !== CACHE);
  await Promise.all(Object.entries(FILES).map(async ([name, hash]) => {
    const key = keyOf(name, hash);
    if (await cache.match(key)) return;
    for (const other of others) {
      const kept = await (await caches.open(other)).match(key);
      if (kept) return cache.put(key, kept);
    }
    if (LATER.includes(name)) return;
    const response = await download(name);
    if (!response) throw new Error(`${name} is not this build's`);
    return cache.put(key, response);
  }));
}

async function serveFile(name, request) {
  const cache = await caches.open(CACHE);
  const key = keyOf(name, FILES[name]);
  const hit = await cache.match(key);
  if (hit) return hit;
  const response = await fetch(request);
  if (response.ok && LATER.includes(name)) cache.put(key, response.clone());
  return response;
}

self.addEventListener("install", (event) => {
  // The first worker has nothing to replace and takes over at once.
  event.waitUntil(keep().then(() => (self.registration.active ? undefined : self.skipWaiting())));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(PREFIX) && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("message", (event) => {
  if (event.data === "take-over") self.skipWaiting();
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  const name = fileOf(new URL(event.request.url));
  if (name === null) return;
  event.respondWith(serveFile(name, event.request));
});
