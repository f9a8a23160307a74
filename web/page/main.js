// Starts Coin Rig in the page: one tab at a time, the saved files from IndexedDB, then a
// frame per animation frame, pointer events in, draw list and sounds out.
import createCoinRig from "./coinrig.js";
import { CanvasRenderer } from "./renderer.js";
import { GameAudio } from "./audio.js";
import { SavedFiles } from "./storage.js";
import { PageHome } from "./home.js";
import { ARCHIVE_TYPES, archiveBytes } from "./archive.js";
import { startWorker, keepForOffline, watchUpdates, restartIntoUpdate } from "./update.js";
import { AccessLayer } from "./a11y.js";
import { serverAddress, startOnline } from "./online.js";

const DATA_DIR = "/data";
const POINTER = { down: 0, move: 1, up: 2, wheel: 3, cancel: 4 };
const KEY_BYTES = 32, KEY_HANDLED = 1;
const SAVE_EXPORT = 1, SAVE_IMPORT = 2, SAVE_UPDATE = 3, SAVE_CHANGED = 4;
const IMPORT_LIMIT = 16 << 20;  // the largest file the game reads
const SCROLL_KEYS = new Set(["ArrowUp", "ArrowDown", "PageUp", "PageDown"]);
// The focus keys belong to the page's buttons (a11y.js), not to the game.
const FOCUS_KEYS = new Set(["Tab", "Enter", " "]);
const canvas = document.getElementById("game");
const message = document.getElementById("message");

function say(text) {
  message.textContent = text;
  message.style.display = "flex";
}

function readContent(module, path) {
  try {
    return module.FS.readFile(path);
  } catch {
    return null;
  }
}

function pictureFile(module, path) {
  for (const [extension, type] of [[".svg", "image/svg+xml"], [".png", "image/png"]]) {
    const bytes = readContent(module, `/content/pictures/${path}${extension}`);
    if (bytes) return { bytes, type };
  }
  return null;
}

function soundFile(module, clip) {
  for (const extension of [".opus", ".ogg", ".wav"]) {
    const bytes = readContent(module, `/content/sounds/${clip}${extension}`);
    if (bytes) return bytes;
  }
  return null;
}

async function startGame() {
  let files, home;
  const module = await createCoinRig({
    preRun: [(m) => {
      files = new SavedFiles(m, DATA_DIR, (reason) => home?.storageTrouble(reason), () => home?.purchased());
      m.addRunDependency("saved-files");
      files.load().then(() => {
        performance.mark("coinrig-files-loaded");
        m.removeRunDependency("saved-files");
      }, (error) => {
        console.error("coinrig: cannot read the saved files", error);
        m.removeRunDependency("saved-files");
      });
    }],
  });
  performance.mark("coinrig-module-ready");
  await document.fonts.load(`20px CoinRigText`).catch(() => {});
  performance.mark("coinrig-font-ready");

  const renderer = new CanvasRenderer(canvas, module, (path) => pictureFile(module, path));
  // A text outside the font's cut drew in a stand-in until the whole font came: lay it out again.
  document.fonts.addEventListener?.("loadingdone", () => renderer.fontsChanged());
  const audio = new GameAudio((clip) => soundFile(module, clip));
  const access = new AccessLayer(module, onPage);
  const platform = /iPhone|iPad|iPod/.test(navigator.userAgent) ? 1 : 0;
  startOnline(module, serverAddress());
  if (!module._coinrig_start(0, platform)) {
    say("Coin Rig cannot start.");
    return;
  }
  performance.mark("coinrig-screen-loaded");
  home = new PageHome(module);
  if (!files.keeping) home.storageTrouble(files.trouble);
  home.start();
  watchUpdates(() => home.element("update_ready", "", true));

  // The game is laid out for the page's shape and its safe area (the notch, the home bar:
  // env(safe-area-inset-*), read through a probe's padding). Backing pixels follow the
  // element's size times the device-pixel ratio: sharp on phones.
  const insets = document.createElement("div");
  insets.style.cssText = "position:fixed;visibility:hidden;pointer-events:none;padding:" +
    "env(safe-area-inset-top,0px) env(safe-area-inset-right,0px) env(safe-area-inset-bottom,0px) env(safe-area-inset-left,0px)";
  document.body.append(insets);
  function fit() {
    // Pinch-zoomed, the canvas is drawn at the zoom's pixels too (up to a size a phone
    // can hold): sharp, not magnified.
    const ratio = (window.devicePixelRatio || 1) * Math.min(window.visualViewport?.scale || 1, 4);
    const rect = canvas.getBoundingClientRect();
    const style = getComputedStyle(insets);
    const inset = (side) => parseFloat(style[side]) || 0;
    module._coinrig_viewport(Math.max(1, rect.width), Math.max(1, rect.height), inset("paddingTop"),
                             inset("paddingRight"), inset("paddingBottom"), inset("paddingLeft"));
    renderer.resize(Math.max(1, Math.round(rect.width * ratio)), Math.max(1, Math.round(rect.height * ratio)),
                    { width: module._coinrig_canvas(0), height: module._coinrig_canvas(1) });
    access.layout();
  }
  fit();
  window.addEventListener("resize", fit);
  window.visualViewport?.addEventListener("resize", fit);
  window.addEventListener("orientationchange", fit);
  if (window.matchMedia) window.matchMedia("(orientation: portrait)").addEventListener?.("change", fit);

  function toInterface(event) {
    const rect = canvas.getBoundingClientRect();
    const v = renderer.view;
    const px = (event.clientX - rect.left) * (v.width / rect.width);
    const py = (event.clientY - rect.top) * (v.height / rect.height);
    return [(px - v.offsetX) / v.scale, v.unitsHeight - (py - v.offsetY) / v.scale];
  }

  let activePointer = null;
  function pointer(kind, event) {
    const [x, y] = toInterface(event);
    module._coinrig_pointer(kind, x, y, 0);
  }
  canvas.addEventListener("pointerdown", (event) => {
    audio.unlock();
    if (activePointer !== null || !event.isPrimary) return;
    access.pointerUsed();
    activePointer = event.pointerId;
    canvas.setPointerCapture(event.pointerId);
    pointer(POINTER.down, event);
    event.preventDefault();
  });
  canvas.addEventListener("pointermove", (event) => {
    if (event.pointerId === activePointer) pointer(POINTER.move, event);
  });
  canvas.addEventListener("pointerup", (event) => {
    if (event.pointerId !== activePointer) return;
    activePointer = null;
    pointer(POINTER.up, event);
    takeSaveRequest();  // while the tap's user activation lets a file picker open
  });
  canvas.addEventListener("pointercancel", (event) => {
    if (event.pointerId !== activePointer) return;
    activePointer = null;
    module._coinrig_pointer(POINTER.cancel, 0, 0, 0);
  });
  canvas.addEventListener("wheel", (event) => {
    const [x, y] = toInterface(event);
    module._coinrig_pointer(POINTER.wheel, x, y, -Math.sign(event.deltaY));
    event.preventDefault();
  }, { passive: false });
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());

  // Keys as the window takes them: the game's own (shop tabs, mute, format, Escape, the
  // arrows), never while typing into a field, and never one held with Ctrl, Alt or Meta,
  // which belong to the browser. Held down, only the scrolling keys repeat.
  const keyBuffer = module._malloc(KEY_BYTES);
  window.addEventListener("keydown", (event) => {
    if (paused || event.ctrlKey || event.altKey || event.metaKey || event.isComposing) return;
    const target = event.target;
    if (target instanceof Element && (target.isContentEditable || target.closest("input, textarea, select"))) return;
    if (event.repeat && !SCROLL_KEYS.has(event.key)) return;
    if (FOCUS_KEYS.has(event.key)) return;
    if (module.lengthBytesUTF8(event.key) >= KEY_BYTES) return;
    module.stringToUTF8(event.key, keyBuffer, KEY_BYTES);
    if (module._coinrig_key(keyBuffer) === KEY_HANDLED) event.preventDefault();
    takeSaveRequest();
  });

  // The back gesture closes the topmost panel, as Escape does. While one is open the page
  // keeps an entry of its own on top of the history for the gesture to take; with none open
  // that entry goes, so the gesture leaves the page as usual.
  let backEntry = history.state?.coinrig === "panel";
  let droppingEntry = false;
  function followPanels() {
    if (paused || droppingEntry) return;
    const open = module._coinrig_panel_open() === 1;
    if (open && !backEntry) {
      history.pushState({ coinrig: "panel" }, "");
      backEntry = true;
    } else if (!open && backEntry) {
      droppingEntry = true;
      history.back();
    }
  }
  window.addEventListener("popstate", () => {
    backEntry = history.state?.coinrig === "panel";
    if (droppingEntry) {
      droppingEntry = false;
      return;
    }
    if (!paused) module._coinrig_back();
    followPanels();
  });

  // The statistics panel lists the game's keys only where a keyboard is likely: a fine
  // pointer (a mouse, a trackpad) or, on a phone or tablet, the first key pressed.
  const finePointer = window.matchMedia ? window.matchMedia("(any-pointer: fine)") : null;
  let keyboardSeen = false;
  function showKeys() {
    module._coinrig_keyboard(keyboardSeen || !finePointer || finePointer.matches ? 1 : 0);
  }
  showKeys();
  finePointer?.addEventListener?.("change", showKeys);
  window.addEventListener("keydown", () => {
    if (keyboardSeen) return;
    keyboardSeen = true;
    showKeys();
  }, { capture: true });

  // The system's wish for less motion; the player's setting adds to it in the game.
  const lessMotion = window.matchMedia ? window.matchMedia("(prefers-reduced-motion: reduce)") : null;
  const followMotion = () => module._coinrig_reduced_motion(lessMotion?.matches ? 1 : 0);
  followMotion();
  lessMotion?.addEventListener?.("change", followMotion);

  // The statistics panel's export and import. Export downloads the archive; import opens a
  // file picker (a tap's user activation lets it), and a file dropped on the page imports too,
  // once the player said yes to the question. A set swapped in (an import, a restore) is
  // stored at once.
  const picker = document.createElement("input");
  picker.type = "file";
  picker.accept = ARCHIVE_TYPES;
  picker.hidden = true;
  document.body.append(picker);
  picker.addEventListener("change", () => {
    const file = picker.files[0];
    picker.value = "";
    if (file) importSave(file);
  });
  function status(text) {
    const size = module.lengthBytesUTF8(text) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(text, at, size);
    module._coinrig_save_status(at);
    module._free(at);
  }
  function exportSave() {
    const size = module._coinrig_export_save();
    if (size < 0) return;
    const bytes = module.HEAPU8.slice(module._coinrig_archive(), module._coinrig_archive() + size);
    module._coinrig_archive_done();
    const name = `coinrig-save-${stamp(new Date())}.tar`;
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/x-tar" }));
    link.download = name;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    status(`Saved to ${name}`);
    home.exported();
  }
  // The archive checked, then the question asked (import_confirm, import_cancel). One
  // picked while the page is hidden (a phone's file picker hides it) waits for the game.
  let waitingImport = null;
  async function importSave(file) {
    if (paused) {
      waitingImport = file;
      return;
    }
    // One too large (once decompressed) is refused; the game says why.
    const bytes = await archiveBytes(file, IMPORT_LIMIT);
    if (paused) {
      waitingImport = file;
      return;
    }
    const nameSize = module.lengthBytesUTF8(file.name) + 1;
    const name = module._malloc(nameSize);
    module.stringToUTF8(file.name, name, nameSize);
    const at = bytes ? module._malloc(Math.max(1, bytes.length)) : 0;
    if (bytes) module.HEAPU8.set(bytes, at);
    module._coinrig_import_save(at, bytes ? bytes.length : Math.max(file.size, IMPORT_LIMIT + 1), name);
    module._free(at);
    module._free(name);
  }
  function takeSaveRequest() {
    const request = module._coinrig_save_request();
    if (request === SAVE_EXPORT) {
      exportSave();
    } else if (request === SAVE_IMPORT) {
      status("Choose a save archive (.tar), or drop one on the page");
      picker.click();
    } else if (request === SAVE_CHANGED) {
      flushSaves();
    } else if (request === SAVE_UPDATE) {
      // Stopped and stored first; played on in this version when the saves cannot be stored.
      restartIntoUpdate(async () => {
        pause();
        const kept = await flushSaves();
        if (!kept) resume();
        return kept;
      });
    }
  }
  window.addEventListener("dragover", (event) => {
    if (event.dataTransfer?.types.includes("Files")) event.preventDefault();
  });
  window.addEventListener("drop", (event) => {
    const file = event.dataTransfer?.files[0];
    if (!file) return;
    event.preventDefault();
    importSave(file);
  });

  // The saves of a frame are written in a task of their own right after it, not inside the
  // frame's callback, and what they changed is stored in IndexedDB straight after.
  const saveTask = new MessageChannel();
  let saveTaskQueued = false;
  let saveTasks = 0;
  saveTask.port1.onmessage = function writeSaves() {
    saveTaskQueued = false;
    ++saveTasks;
    module._coinrig_write_saves();
    files.writeBack();
  };
  function queueSaves() {
    if (saveTaskQueued || !(module._coinrig_saves_pending() || files.changed)) return;
    saveTaskQueued = true;
    saveTask.port2.postMessage(null);
  }
  // Everything waiting, written and then stored whole: true when all of it is in IndexedDB.
  async function flushSaves() {
    const written = module._coinrig_flush_saves() === 1;
    return (await files.flush()) && written;
  }

  // Hidden, the game stops as a phone stops an app: its saves are written and stored. Back,
  // it starts again on the main screen with the device's clock, paying for the time away.
  let paused = false;
  function pause() {
    if (paused) return;
    paused = true;
    module._coinrig_stop();  // the screen's last saves and everything waiting, written
    audio.suspend();
    files.flush();
  }
  function resume() {
    if (!paused) return;
    paused = false;
    last[0] = performance.now();
    module._coinrig_start(1, platform);
    if (waitingImport) {
      const file = waitingImport;
      waitingImport = null;
      importSave(file);
    }
  }
  document.addEventListener("visibilitychange", () => (document.hidden ? pause() : resume()));
  window.addEventListener("pagehide", pause);
  window.addEventListener("pageshow", (event) => { if (event.persisted) resume(); });

  // The work of the last frames (game step and drawing, ms), for the frame benchmark: timed
  // only while it asks, since every reading of the clock is a new number on the heap.
  const work = new Float64Array(1024);
  let frames = 0;
  let timing = false;
  // The last frame's time, kept in an array: a number stored in a variable is a new heap
  // number at every store.
  const last = new Float64Array(1);
  last[0] = performance.now();
  function frame(now) {
    requestAnimationFrame(frame);
    if (paused) return;
    const begin = timing ? performance.now() : 0;
    // In whole microseconds (the browser's frame times are coarser): an integer is passed
    // to the module as it is, a fraction would be a new heap number.
    module._coinrig_frame(Math.round((now - last[0]) * 1000));
    last[0] = now;
    takeSaveRequest();
    followPanels();
    renderer.draw();
    access.frame(now);
    if (timing) work[frames % work.length] = performance.now() - begin;
    ++frames;
    if (frames === 1) {
      performance.mark("coinrig-first-frame");
      keepForOffline();
    }
    const sounds = module._coinrig_sound_count();
    if (sounds > 0) {
      const base = module._coinrig_sounds() >> 2, u = module.HEAPU32;
      for (let i = 0; i < sounds; ++i) {
        const at = base + i * 4;
        audio.change(u[at] !== 0, u[at + 1], module.UTF8ToString(module._coinrig_path(u[at + 2])), u[at + 3] !== 0);
      }
    }
    audio.tick();
    queueSaves();
  }
  requestAnimationFrame(frame);

  // For tests and bug reports: the script contract's read commands and taps, and where an
  // element is on the page.
  function call(fn, text) {
    const size = module.lengthBytesUTF8(text) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(text, at, size);
    try {
      // A command that prints nothing (a touchable tap) answers null.
      const reply = module.UTF8ToString(fn(at));
      return reply === "" ? null : JSON.parse(reply);
    } finally {
      module._free(at);
    }
  }
  // A rectangle of interface units (y up) on the page, in CSS pixels.
  function onPage(x0, y0, x1, y1) {
    const box = canvas.getBoundingClientRect(), v = renderer.view;
    const perPixel = box.width / v.width;
    const x = box.left + (v.offsetX + x0 * v.scale) * perPixel;
    const y = box.top + (v.offsetY + (v.unitsHeight - y1) * v.scale) * perPixel;
    return { x, y, width: (x1 - x0) * v.scale * perPixel, height: (y1 - y0) * v.scale * perPixel };
  }
  window.coinrig = {
    run(line) {
      const words = line.trim().split(/\s+/);
      if (words[0] === "rect") {
        if (words.length !== 2) return { error: "'rect' takes 1 argument(s)", line: 0 };
        // Where a finger can touch it (its hit area), or that it is not visible: hidden, or
        // scrolled out of its list.
        const r = call(module._coinrig_rect, words[1]);
        if (!r) return { error: `unknown element '${words[1]}'`, line: 0 };
        if (r.visible === false) return { visible: false };
        return { ...onPage(r.x0, r.y0, r.x1, r.y1), visible: true };
      }
      return call(module._coinrig_run, line);
    },
    // The texts the last frame drew: each one's text, font size in canvas pixels and in CSS
    // pixels (`cssSize`, as drawn, after any shrinking to fit), and where it went and its
    // label's rectangle, on the page in CSS pixels as `rect` gives them.
    texts: () => {
      const perPixel = canvas.getBoundingClientRect().width / renderer.view.width;
      return renderer.drawnTexts().map((t) => ({
        text: t.text, size: t.size, cssSize: t.size * perPixel, drawn: onPage(...t.drawn), label: onPage(...t.label),
      }));
    },
    // Every save written and stored: resolves to true when all of it is in IndexedDB.
    flush: () => flushSaves(),
    // The work of the last `count` frames (at most 1024, timed since timeFrames(true)), oldest
    // first, and how many ran.
    frameCount: () => frames,
    saveTaskCount: () => saveTasks,
    timeFrames: (on) => { timing = on; },
    frameWork(count) {
      const n = Math.min(count, frames, work.length);
      const out = [];
      for (let i = frames - n; i < frames; ++i) out.push(work[i % work.length]);
      return out;
    },
    heapInUse: () => module._coinrig_heap_in_use(),
    // `seconds` of game time at once, in the longest frames, with their saves written and
    // stored as the page's save task does (for long-play tests).
    play(seconds) {
      for (let t = 0; t < seconds * 4; ++t) {
        module._coinrig_frame(250000);
        if (module._coinrig_saves_pending()) {
          module._coinrig_write_saves();
          files.writeBack();
        }
      }
    },
    // The stores that completed, and whether they work.
    storage: () => ({ stores: files.storeCount, keeping: files.keeping }),
    // The C++ side's operator new calls: 0 all, 1 their bytes, 2 inside frames, 3 frames that
    // made any, 4 inside the tasks that write saves, 5 those tasks that made any.
    allocations: (which) => module._coinrig_allocations(which),
  };
}

// A moment of local time as the window names its exports: "2026-03-01-093000".
function stamp(date) {
  const two = (n) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}-` +
         `${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}`;
}

function startWhenAlone(reloading) {
  // A version that waited takes over before the game starts: the page opens again in it.
  const begin = () => reloading.then((again) => (again ? undefined : startGame()));
  if (!navigator.locks) {
    begin();
    return;
  }
  // Two tabs would each write the same files: the second one waits for the first to go, and
  // takes over once it has.
  const play = () => new Promise(() => begin().catch((error) => {
    console.error(error);
    say("Coin Rig cannot start.");
  }));
  navigator.locks.request("coinrig-game", { ifAvailable: true }, (lock) => {
    if (lock) return play();
    say("Coin Rig is open in another tab or window. Close it there to play here.");
    navigator.locks.request("coinrig-game", () => {
      message.style.display = "none";
      return play();
    });
    return undefined;
  });
}

startWhenAlone(startWorker());
