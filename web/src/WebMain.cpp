// The page's way into the game: plain C functions that web/page/game.js calls, and memory
// it reads the draw list and the sound changes from. The page mounts the saved files at
// /data before anything here runs; the content is packed at /content.
#include <emscripten/emscripten.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "FetchTransport.h"
#include "KeyActions.h"
#include "SaveTransferTexts.h"
#include "WebGame.h"
#include "coinrig/runtime/Access.h"
#include "coinrig/platform/FileSystem.h"
#include "shell/SaveTransfer.h"

namespace {

std::unique_ptr<coinrig::web::WebGame> game;
std::string reply;  // the last answer handed out as text, valid until the next one
std::vector<std::uint8_t> archive;  // the last exported save archive, until the page has it
std::string onlineServer;  // the games service's server, as the page's deployment names it
std::string onlineDevice = "browser";

coinrig::game::SaveTransfer* saveTransfer() { return game ? game->host().saveTransfer() : nullptr; }

void showSaveStatus(const std::string& text) {
  if (coinrig::game::SaveTransfer* transfer = saveTransfer()) transfer->showStatus(text);
}

// The C++ side's allocations, counted for the frame benchmark's check that a steady frame
// makes none: all of them, those made inside frames and those of the tasks that write saves.
std::size_t allocations = 0;
std::size_t allocatedBytes = 0;
std::size_t frameAllocations = 0;
std::size_t framesThatAllocated = 0;
std::size_t writeAllocations = 0;
std::size_t writesThatAllocated = 0;

const char* hand(std::string text) {
  reply = std::move(text);
  return reply.c_str();
}

}  // namespace

extern "C" {

// platform: 0 Android, 1 iOS. False when the screen cannot start (the log says why).
EMSCRIPTEN_KEEPALIVE int coinrig_start(int screen, int platform) {
  if (!game) {
    coinrig::app::HostOptions options;
    options.dataDir = "/data";
    options.contentDir = "/content";
    options.platform = platform == 1 ? coinrig::platform::PlatformId::IOS
                                     : coinrig::platform::PlatformId::Android;
    options.logToStderr = false;
    options.syncFiles = false;  // the page persists after each save; fsync has no meaning here
    options.savesAfterFrame = true;  // written by coinrig_write_saves, in the page's task after the frame
    options.randomSeed = static_cast<std::uint64_t>(
        std::chrono::system_clock::now().time_since_epoch().count());
    options.server = onlineServer;
    options.device = onlineDevice;
    options.onlineTransport = [](const std::string& server) {
      return std::make_unique<coinrig::web::FetchTransport>(server);
    };
    game = std::make_unique<coinrig::web::WebGame>(options);
  }
  if (game->running()) return 1;
  return game->start(screen) ? 1 : 0;
}

// Before the first start: the games service's server ("" plays with the local stand-in)
// and the name this device's cloud saves carry.
EMSCRIPTEN_KEEPALIVE void coinrig_online(const char* server, const char* device) {
  onlineServer = server;
  if (*device != '\0') onlineDevice = device;
}

// The page's answer to a games-service request: its status (0: not reached, `error` says
// why), body and the save version it names, if any.
EMSCRIPTEN_KEEPALIVE void coinrig_online_answer(double id, int status, const std::uint8_t* body, int size,
                                                const char* saveVersion, const char* error) {
  coinrig::web::FetchTransport* transport = coinrig::web::FetchTransport::current();
  if (transport == nullptr) return;
  coinrig::platform::HttpResponse response;
  response.status = status;
  if (body != nullptr && size > 0) response.body.assign(reinterpret_cast<const char*>(body), static_cast<std::size_t>(size));
  if (saveVersion != nullptr && *saveVersion != '\0') response.headers["x-save-version"] = saveVersion;
  response.error = error != nullptr && *error != '\0' ? error : "the server was not reached";
  transport->answer(static_cast<std::uint64_t>(id), std::move(response));
}

// The page is hidden or closed: the screen ends, as when a phone stops the app, and its
// saves are written; the save set goes up to the cloud when it changed. The next start
// launches the main screen again on the device's clock.
EMSCRIPTEN_KEEPALIVE void coinrig_stop() {
  if (!game) return;
  game->stop();
  game->host().uploadCloudSave();
}

EMSCRIPTEN_KEEPALIVE int coinrig_running() { return game && game->running() ? 1 : 0; }

// One frame after `elapsedMicros` of real time; then the draw list is ready. Whole
// microseconds, so that the page hands over a small integer: a fractional number is boxed
// on the JavaScript heap at every call.
EMSCRIPTEN_KEEPALIVE void coinrig_frame(double elapsedMicros) {
  if (!game) return;
  const std::size_t before = allocations;
  game->frame(static_cast<coinrig::platform::Ticks>(elapsedMicros * coinrig::platform::kTicksPerSecond / 1e6));
  if (allocations != before) {
    frameAllocations += allocations - before;
    ++framesThatAllocated;
  }
}

// 1 when the frames since the last coinrig_write_saves() saved files that wait to be written.
EMSCRIPTEN_KEEPALIVE int coinrig_saves_pending() { return game && game->savesPending() ? 1 : 0; }

// The page's task after a frame that saved: the files are written into /data (the page then
// stores what changed in IndexedDB). 1 when anything was written.
EMSCRIPTEN_KEEPALIVE int coinrig_write_saves() {
  if (!game) return 0;
  const std::size_t before = allocations;
  const bool wrote = game->writeSaves();
  if (allocations != before) {
    writeAllocations += allocations - before;
    ++writesThatAllocated;
  }
  return wrote ? 1 : 0;
}

// Everything waiting written now, the games service's best scores too: 1 when all of it is
// in /data.
EMSCRIPTEN_KEEPALIVE int coinrig_flush_saves() { return game && game->host().flushSaves() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE const void* coinrig_draws() { return game ? game->draws().data() : nullptr; }
EMSCRIPTEN_KEEPALIVE int coinrig_draw_count() { return game ? static_cast<int>(game->draws().size()) : 0; }
EMSCRIPTEN_KEEPALIVE const void* coinrig_sounds() { return game ? game->sounds().data() : nullptr; }
EMSCRIPTEN_KEEPALIVE int coinrig_sound_count() { return game ? static_cast<int>(game->sounds().size()) : 0; }
// Changes with every new screen: the label numbers of the old one mean nothing then.
EMSCRIPTEN_KEEPALIVE unsigned coinrig_screen_serial() { return game ? game->screenSerial() : 0; }

EMSCRIPTEN_KEEPALIVE const char* coinrig_path(unsigned id) { return game ? game->path(id).c_str() : ""; }
EMSCRIPTEN_KEEPALIVE const char* coinrig_label_text(unsigned id) { return game ? game->labelText(id).c_str() : ""; }

// kind: 0 down, 1 move, 2 up, 3 wheel, 4 cancel; interface units.
EMSCRIPTEN_KEEPALIVE void coinrig_pointer(int kind, float x, float y, float steps) {
  if (game) game->pointer(kind, {x, y}, steps);
}

// A key of the page's keydown events (their `key`), as the window passes its keys on:
// 1 when the game took it, 2 for Escape with nothing to close, 0 otherwise.
EMSCRIPTEN_KEEPALIVE int coinrig_key(const char* key) {
  if (!game || !game->running()) return 0;
  switch (coinrig::app::pressKey(game->host(), key)) {
    case coinrig::app::KeyOutcome::Handled:
      return 1;
    case coinrig::app::KeyOutcome::Quit:
      return 2;
    default:
      return 0;
  }
}

// The browser's back gesture: 1 when it closed the topmost open panel; never the game.
EMSCRIPTEN_KEEPALIVE int coinrig_back() { return game && game->running() && coinrig::app::closeTopmost(game->host()) ? 1 : 0; }

// 1 while a panel is open that the back gesture would close.
EMSCRIPTEN_KEEPALIVE int coinrig_panel_open() { return game && game->running() && coinrig::app::panelOpen(game->host()) ? 1 : 0; }

// The statistics panel lists the keyboard's keys only where the page has seen or expects a
// keyboard (a fine pointer, a key pressed).
EMSCRIPTEN_KEEPALIVE void coinrig_keyboard(int present) {
  if (game) game->showKeys(present != 0);
}

// The system's reduced-motion preference (the page's prefers-reduced-motion), read again
// whenever it changes; the player's setting counts as well.
EMSCRIPTEN_KEEPALIVE void coinrig_reduced_motion(int reduced) {
  if (game) game->host().runtime().motion().setSystemReduced(reduced != 0);
}

// The controls as assistive technology sees them (see AccessView): the version moves only
// when the description changed, so the page asks for the text only then.
EMSCRIPTEN_KEEPALIVE double coinrig_access_version() {
  return game ? static_cast<double>(game->host().runtime().extension<coinrig::runtime::AccessView>().version()) : 0;
}
EMSCRIPTEN_KEEPALIVE const char* coinrig_access() {
  return hand(game ? game->host().runtime().extension<coinrig::runtime::AccessView>().json() : "null");
}
// The screen's status texts (the balance and the rate) as {"NAME": "TEXT"}.
EMSCRIPTEN_KEEPALIVE const char* coinrig_access_status() {
  return hand(game ? game->host().runtime().extension<coinrig::runtime::AccessView>().statusJson() : "{}");
}
// The page's focus moved to control `index` of the description (-1: off the controls).
EMSCRIPTEN_KEEPALIVE void coinrig_access_focus(int index) {
  if (game) game->host().runtime().extension<coinrig::runtime::AccessView>().setFocus(index);
}
// Presses control `index` as a tap would: 1 when it ran.
EMSCRIPTEN_KEEPALIVE int coinrig_access_press(int index) {
  return game && game->host().runtime().extension<coinrig::runtime::AccessView>().press(index) ? 1 : 0;
}

// The request of a tap, taken: 1 export, 2 import (the statistics panel), 3 the page's
// update notice, 4 the set was swapped (a restore or an import the player confirmed: the
// page stores it), 0 none. The host answers restores and the import question itself.
EMSCRIPTEN_KEEPALIVE int coinrig_save_request() {
  if (!game) return 0;
  bool changed = false;
  if (game->host().answerSaveRequest(&changed)) return changed ? 4 : 0;
  coinrig::game::SaveTransfer* transfer = saveTransfer();
  if (transfer == nullptr) return 0;
  const std::string request = transfer->takeRequest();
  return request == "export" ? 1 : request == "import" ? 2 : request == "update" ? 3 : 0;
}

// The save set as one archive, its bytes at coinrig_archive() until coinrig_archive_done():
// its size, or -1 with "Not exported: ..." shown on the panel.
EMSCRIPTEN_KEEPALIVE int coinrig_export_save() {
  if (!game) return -1;
  std::string error;
  archive = game->host().exportSaveArchive(error);
  if (archive.empty()) {
    showSaveStatus(coinrig::app::notExported(error));
    return -1;
  }
  return static_cast<int>(archive.size());
}
EMSCRIPTEN_KEEPALIVE const void* coinrig_archive() { return archive.data(); }
EMSCRIPTEN_KEEPALIVE void coinrig_archive_done() { std::vector<std::uint8_t>().swap(archive); }

// An archive the player picked or dropped (`bytes` may be null for one too large to read):
// checked whole, then the import question asked; import_confirm swaps it in. 1 when asked;
// a refusal is shown on the panel.
EMSCRIPTEN_KEEPALIVE int coinrig_import_save(const std::uint8_t* bytes, double size, const char* name) {
  if (!game) return 0;
  std::string error;
  if (bytes == nullptr || size > static_cast<double>(coinrig::platform::kMaxReadSize)) {
    error = "cannot read " + std::string(name) + ": larger than " + std::to_string(coinrig::platform::kMaxReadSize) +
            " bytes";
  } else if (game->host().askImport(std::span(bytes, static_cast<std::size_t>(size)), name, error)) {
    return 1;
  }
  showSaveStatus(coinrig::app::importOutcome(false, name, error));
  return 0;
}

// An element only the page has news for: shown (1) or hidden (0), its text replaced unless
// `text` is empty.
EMSCRIPTEN_KEEPALIVE void coinrig_page_element(const char* name, const char* text, int shown) {
  if (game) game->showPageElement(name, text, shown != 0);
}

// The panel's status line, for what only the page knows (where the export went).
EMSCRIPTEN_KEEPALIVE void coinrig_save_status(const char* text) { showSaveStatus(text); }

EMSCRIPTEN_KEEPALIVE const char* coinrig_run(const char* line) {
  if (!game) return hand(R"({"error":"the game is not running","line":0})");
  return hand(game->run(line));
}

// The page's size in CSS pixels and its safe-area insets: the game is laid out for that
// shape. coinrig_canvas(0) and (1) are then the visible area's width and height in units.
EMSCRIPTEN_KEEPALIVE void coinrig_viewport(double width, double height, double top, double right, double bottom,
                                           double left) {
  if (!game) return;
  game->viewport(static_cast<float>(width), static_cast<float>(height),
                 {static_cast<float>(left), static_cast<float>(right), static_cast<float>(bottom),
                  static_cast<float>(top)});
}
EMSCRIPTEN_KEEPALIVE double coinrig_canvas(int which) {
  if (!game) return which == 0 ? coinrig::runtime::kCanvasSize.x : coinrig::runtime::kCanvasSize.y;
  return which == 0 ? game->canvas().x : game->canvas().y;
}

// {"x0","y0","x1","y1"} in interface units, {"visible":false}, or null when unknown.
EMSCRIPTEN_KEEPALIVE const char* coinrig_rect(const char* name) {
  coinrig::runtime::Rect r;
  const int found = game ? game->rect(name, r) : 0;
  if (found == 0) return hand("null");
  if (found == 1) return hand(R"({"visible":false})");
  return hand(R"({"x0":)" + std::to_string(r.x0) + R"(,"y0":)" + std::to_string(r.y0) +
              R"(,"x1":)" + std::to_string(r.x1) + R"(,"y1":)" + std::to_string(r.y1) + "}");
}

// Bytes the C++ side has allocated, for the frame benchmark's check that frames allocate none.
EMSCRIPTEN_KEEPALIVE unsigned coinrig_heap_in_use() {
  return static_cast<unsigned>(mallinfo().uordblks);
}
// Calls of operator new so far: 0 all, 1 their bytes, 2 those inside frames, 3 the frames
// that made any, 4 those inside the tasks that write saves, 5 those tasks that made any.
EMSCRIPTEN_KEEPALIVE double coinrig_allocations(int which) {
  switch (which) {
    case 0: return static_cast<double>(allocations);
    case 1: return static_cast<double>(allocatedBytes);
    case 2: return static_cast<double>(frameAllocations);
    case 3: return static_cast<double>(framesThatAllocated);
    case 4: return static_cast<double>(writeAllocations);
    default: return static_cast<double>(writesThatAllocated);
  }
}

}  // extern "C"

// Counted, otherwise the library's own: the WebAssembly build has one thread.
void* operator new(std::size_t size) {
  ++allocations;
  allocatedBytes += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  allocatedBytes += size;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
