// Offline play: every file of the page is kept on the first visit, and served from the cache
// first afterwards. scripts/play-web.sh names the cache after the build, so a new build is a
// new service worker whose cache replaces the old files. The whole font stays on the network:
// only a character outside the font's cut asks for it.
const CACHE = "coinrig-dev";
const FILES = ["./", "index.html", "main.js", "renderer.js", "audio.js", "storage.js", "coinrig.js",
               "coinrig.wasm", "coinrig.data", "fonts/coinrig-text.woff2", "manifest.webmanifest", "icon.svg"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== CACHE).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.match(event.request, { ignoreSearch: true })
    .then((hit) => hit || fetch(event.request)));
});
