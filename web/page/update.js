// New versions of the page: the service worker (sw.js) fetches one in the background and
// waits; the game shows update_ready, and the new version starts only when the player taps
// it, after the game stopped and every waiting save is stored, or when the page is next
// opened, before the game starts. So a save is never written by one version while another
// runs.
const CHECK_EVERY_MS = 30 * 60 * 1000;
const supported = "serviceWorker" in navigator && location.protocol !== "file:";

let registration = null;
let onReady = null;

// Before the game starts: a version that waited takes over. Resolves to true when the page
// is reloading into it (the game must not start then).
export async function startWorker() {
  if (!supported) return false;
  const existing = await navigator.serviceWorker.getRegistration().catch(() => undefined);
  if (existing?.waiting && navigator.serviceWorker.controller) {
    takeOver(existing.waiting);
    return true;
  }
  return false;
}

// Registered once the game draws: the worker's first copies of the files then come from the
// HTTP cache the first visit filled, not as a second download racing the first.
export function keepForOffline() {
  if (!supported || registration) return;
  navigator.serviceWorker.register("sw.js").then((r) => {
    registration = r;
    if (onReady) follow();
  }, (error) => console.warn("coinrig: no offline play:", error));
}

function takeOver(worker) {
  navigator.serviceWorker.addEventListener("controllerchange", () => location.reload(), { once: true });
  worker.postMessage("take-over");
}

// Calls `ready()` once a new version waits; looks for one now and then while the game runs.
export function watchUpdates(ready) {
  onReady = ready;
  if (registration) follow();
}

function follow() {
  let told = false;
  const tell = () => {
    if (told || !registration.waiting || !navigator.serviceWorker.controller) return;
    told = true;
    onReady();
  };
  const watch = (worker) => {
    worker?.addEventListener("statechange", () => { if (worker.state === "installed") tell(); });
  };
  registration.addEventListener("updatefound", () => watch(registration.installing));
  watch(registration.installing);
  tell();
  const check = () => registration.update().catch(() => {});
  setInterval(check, CHECK_EVERY_MS);
  document.addEventListener("visibilitychange", () => { if (!document.hidden) check(); });
}

// The player tapped update_ready: `stopGame()` stops the game and stores its saves (true
// when all of them are in IndexedDB); then the waiting version takes over and the page opens
// again in it. False when the saves could not be stored (the game plays on in this version).
export async function restartIntoUpdate(stopGame) {
  const waiting = registration?.waiting;
  if (!waiting) return false;
  if (!(await stopGame())) return false;
  takeOver(waiting);
  return true;
}
