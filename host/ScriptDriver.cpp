#include "ScriptDriver.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <version>

#include <nlohmann/json.hpp>

#include "GameHost.h"
#include "KeyActions.h"
#include "coinrig/runtime/Access.h"
#include "boosts/OfflineIncome.h"
#include "coinrig/runtime/Inspect.h"
#include "SaveTransferTexts.h"
#include "WindowModule.h"
#include "coinrig/platform/FileSystem.h"
#include "shell/SaveTransfer.h"

namespace coinrig::app {

namespace fs = std::filesystem;
using runtime::Json;
using platform::Ticks;

namespace {

// A failed command: its message goes out as {"error": ..., "line": N}.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What one command may ask for, so that no figure overflows the clock's ticks or runs for
// ever (docs/scripting.md states them).
constexpr double kMaxAdvanceSeconds = 1e7;       // about 116 days of game time
constexpr double kMaxFrames = 1e9;
constexpr double kMaxClockShiftSeconds = 1e11;   // about 3,000 years either way
constexpr double kMaxCoordinate = 1e6;           // drag points, interface units
constexpr double kMaxViewport = 100000;           // viewport sides, pixels
constexpr int kMaxSteps = 100000;
constexpr std::size_t kMaxLineBytes = 65536;
// The wall clock stays within the dates it can print.
const platform::DateTime kFirstDay = platform::DateTime::fromCivil(1, 1, 1);
const platform::DateTime kLastDay = platform::DateTime::fromCivil(9999, 12, 31, 23, 59, 59);

// Text from outside (a script line, a file name, a log line, a preference) may hold bytes
// that are not UTF-8: they print as U+FFFD rather than stop the run.
std::string dumped(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool validUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t min = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xe0) == 0xc0) {
      extra = 1, min = 0x80, code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2, min = 0x800, code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3, min = 0x10000, code = c & 0x07;
    } else {
      return false;
    }
    if (extra >= text.size() - i) return false;  // cut short
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// The whole word as a decimal number, in from_chars' syntax: no sign '+', no hex, no spaces.
bool parseDecimal(const std::string& text, double& value) {
#if defined(__cpp_lib_to_chars)
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc{} && ptr == end;
#else
  // The WebAssembly build's libc++ has no floating-point from_chars; strtod reads the same
  // numbers once what only it accepts is turned away.
  if (text.empty() || text.front() == '+' ||
      text.find_first_not_of("0123456789.eE+-") != std::string::npos) {
    return false;
  }
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
#endif
}

double number(const std::string& text, const char* what) {
  double value = 0;
  if (!parseDecimal(text, value) || !std::isfinite(value)) {
    throw CommandError(std::string("bad ") + what + ": '" + text + "'");
  }
  return value;
}

std::string figure(double value) {
  if (value == std::floor(value) && std::abs(value) < 1e15) return std::to_string(static_cast<std::int64_t>(value));
  return dumped(value);
}

// A number from `low` to `high`, else an error that names the range.
double numberWithin(const std::string& text, const char* what, double low, double high) {
  const double value = number(text, what);
  if (value < low || value > high) {
    throw CommandError(std::string("bad ") + what + ": '" + text + "' (from " + figure(low) + " to " +
                       figure(high) + ")");
  }
  return value;
}

double wholeWithin(const std::string& text, const char* what, double low, double high) {
  const double value = numberWithin(text, what, low, high);
  if (value != std::floor(value)) throw CommandError(std::string("bad ") + what + ": '" + text + "' (a whole number)");
  return value;
}

fs::path freshDataDir() {
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path dir = fs::temp_directory_path() / ("coinrig-" + std::to_string(seed()));
    std::error_code ec;
    if (fs::create_directory(dir, ec)) return dir;
  }
  throw std::runtime_error("cannot create a temporary data directory");
}

}  // namespace

class Driver {
 public:
  static HostOptions hostOptions(const ScriptOptions& options, fs::path dataDir) {
    HostOptions host{std::move(dataDir), options.contentDir, options.platform, options.verbose, options.syncFiles, 1};
    host.reportSavesAtFlush = true;
    host.server = options.server;
    host.device = "script";
    return host;
  }

  Driver(const ScriptOptions& options, fs::path dataDir, std::ostream& out)
      : options_(options),
        out_(out),
        ownHost_(std::make_unique<GameHost>(hostOptions(options, std::move(dataDir)))),
        host_(*ownHost_) {
    startNoEarlierThanTheLastRun();
  }
  // On a game that runs elsewhere, which keeps its own time.
  Driver(const ScriptOptions& options, GameHost& host, std::ostream& out)
      : options_(options), out_(out), host_(host) {}

  // Each command ends with its saves on disk, so that the files a script sees after a
  // command are those of the game's rules, whatever the writer's thread got to.
  // The host answers what the save controls asked for (a restore, the import question's
  // answer) as the window does after a frame.
  void endCommand() {
    host_.answerSaveRequest();
    host_.saves().flush();
  }
  void endForExit() { host_.endForExit(); }

  void run(const std::vector<std::string>& w) {
    const std::string& command = w[0];
    if (command == "launch") return launch(w);
    if (command == "quit") return expectArgs(w, 0), host_.quit();
    if (command == "advance") return expectArgs(w, 1), advance(w[1]);
    if (command == "frames") return expectArgs(w, 1), frames(w[1]);
    if (command == "clock") return clock(w);
    if (command == "tap") return expectArgs(w, 1), tap(w[1]);
    if (command == "drag") return drag(w);
    if (command == "touch") return expectArgs(w, 2), touch(w);
    if (command == "swipe") return swipe(w);
    if (command == "key") return expectArgs(w, 1), key(w[1]);
    if (command == "inspect") return expectArgs(w, 1), inspect(w[1]);
    if (command == "element") return expectArgs(w, 1), print(runtime::describeElement(element(w[1])));
    if (command == "screen") return expectArgs(w, 0), screen();
    if (command == "prefs") return expectArgs(w, 0), prefs();
    if (command == "log") return expectArgs(w, 0), log();
    if (command == "files") return expectArgs(w, 0), files();
    if (command == "stats") return expectArgs(w, 0), stats();
    if (command == "access") return expectArgs(w, 0), access();
    if (command == "ads") return expectArgs(w, 1), ads(w[1]);
    if (command == "games") return expectArgs(w, 1), games(w[1]);
    if (command == "screenshot") return expectArgs(w, 1), screenshot(w[1]);
    if (command == "drop") return expectArgs(w, 1), drop(w[1]);
    if (command == "viewport") return viewport(w);
    if (command == "rect") return expectArgs(w, 1), rect(w[1]);
    throw CommandError("unknown command '" + command + "'");
  }

  void print(const Json& value) { out_ << dumped(value) << '\n'; }

 private:
  static void expectArgs(const std::vector<std::string>& w, std::size_t count) {
    if (w.size() != count + 1) {
      throw CommandError("'" + w[0] + "' takes " + std::to_string(count) + " argument(s)");
    }
  }

  runtime::Screen& screenOrFail() {
    runtime::Screen* screen = host_.runtime().screen();
    if (screen == nullptr) throw CommandError("the game is not running");
    return *screen;
  }

  runtime::Element& element(const std::string& name) {
    runtime::Screen& screen = screenOrFail();
    if (screen.nameIsAmbiguous(name)) throw CommandError("element name '" + name + "' is not unique");
    runtime::Element* found = screen.find(name);
    if (found == nullptr) throw CommandError("unknown element '" + name + "'");
    return *found;
  }

  void launch(const std::vector<std::string>& w) {
    if (w.size() > 2) throw CommandError("'launch' takes boot or main");
    const std::string which = w.size() == 2 ? w[1] : "boot";
    if (which != "boot" && which != "main") throw CommandError("'launch' takes boot or main");
    if (host_.running()) throw CommandError("the game is already running");
    try {
      host_.launch(which == "boot" ? 0 : 1);
    } catch (const runtime::ScreenDataError& e) {
      throw CommandError(e.what());
    }
  }

  // The virtual clock starts at the host's time, but a run before this one may have moved it
  // further (`advance 60` is a minute no host clock saw): it starts no earlier than the UTC
  // stamp that run stored, or the game would read the gap as a clock set back. A stamp the
  // game does not count (written with another "lastOn") moves nothing.
  void startNoEarlierThanTheLastRun() {
    const std::optional<std::int64_t> stored = game::OfflineIncome::savedUtcStamp(host_.prefs());
    if (!stored || *stored > kLastDay.ticks / platform::kTicksPerSecond) return;
    const Ticks behind = *stored * platform::kTicksPerSecond - host_.clock().utcNow().ticks;
    if (behind > 0 && host_.clock().localNow().ticks <= kLastDay.ticks - behind) host_.clock().shift(behind);
  }

  // Frame k of the run is at k / fps seconds: computed from k, so nothing drifts.
  Ticks frameTime(std::int64_t k) const { return k * platform::kTicksPerSecond / options_.fps; }

  void runFrame() {
    ++frame_;
    host_.runtime().runFrame(frameTime(frame_));
  }

  void advance(const std::string& text) {
    if (number(text, "seconds") < 0) throw CommandError("'advance' cannot go back in time");
    const double seconds = numberWithin(text, "seconds", 0, kMaxAdvanceSeconds);
    const Ticks target = host_.loop().now() + platform::ticksFromSeconds(seconds);
    while (frameTime(frame_ + 1) <= target) runFrame();
  }

  void frames(const std::string& text) {
    const auto n = static_cast<std::int64_t>(wholeWithin(text, "frame count", 0, kMaxFrames));
    for (std::int64_t i = 0; i < n; ++i) runFrame();
  }

  void clock(const std::vector<std::string>& w) {
    if (w.size() != 3 || (w[1] != "set" && w[1] != "shift"))
      throw CommandError("'clock' takes set YYYY-MM-DDTHH:MM:SS or shift SECONDS");
    if (w[1] == "set") {
      platform::DateTime when;
      if (!platform::DateTime::parseIso(w[2], when)) throw CommandError("bad date-time '" + w[2] + "'");
      host_.clock().set(when);
    } else {
      const Ticks by = platform::ticksFromSeconds(
          numberWithin(w[2], "seconds", -kMaxClockShiftSeconds, kMaxClockShiftSeconds));
      const Ticks to = host_.clock().localNow().ticks + by;
      if (to < kFirstDay.ticks || to > kLastDay.ticks)
        throw CommandError("'clock shift' would leave the years 0001 to 9999");
      host_.clock().shift(by);
    }
  }

  // The QA tap: runs the element's binding wherever it is, and says so when a player's
  // finger could not have reached it.
  void tap(const std::string& name) {
    runtime::Element& target = element(name);
    if (!target.shown()) throw CommandError("element '" + name + "' is hidden");
    if (!target.tappable()) throw CommandError("element '" + name + "' has no tap binding");
    const runtime::TouchReach reach = host_.input().reach(target);
    if (reach.kind != runtime::TouchReach::Kind::Touchable) {
      Json report{{"tap", name}, {"touchable", false}};
      if (reach.kind == runtime::TouchReach::Kind::OffScreen) {
        report["reason"] = "off screen";
      } else {
        report["reason"] = "covered";
        report["by"] = reach.cover != nullptr ? Json(reach.cover->name()) : Json(nullptr);
      }
      print(report);
    }
    screenOrFail().tap(target);
  }

  // A point of the canvas, as a finger can touch it.
  runtime::Vec2 canvasPoint(const std::string& x, const std::string& y) const {
    const runtime::Vec2 canvas = host_.runtime().shape().canvas;
    return {static_cast<float>(numberWithin(x, "x", 0, canvas.x)),
            static_cast<float>(numberWithin(y, "y", 0, canvas.y))};
  }

  // The device's shape: a window or page of W x H pixels, with its safe-area insets.
  void viewport(const std::vector<std::string>& w) {
    if (w.size() != 3 && w.size() != 7) throw CommandError("'viewport' takes W H [TOP RIGHT BOTTOM LEFT]");
    const auto width = static_cast<float>(numberWithin(w[1], "width", 1, kMaxViewport));
    const auto height = static_cast<float>(numberWithin(w[2], "height", 1, kMaxViewport));
    runtime::Insets insets;
    if (w.size() == 7) {
      const float limit = std::min(width, height) / 2;
      insets.top = static_cast<float>(numberWithin(w[3], "top", 0, limit));
      insets.right = static_cast<float>(numberWithin(w[4], "right", 0, limit));
      insets.bottom = static_cast<float>(numberWithin(w[5], "bottom", 0, limit));
      insets.left = static_cast<float>(numberWithin(w[6], "left", 0, limit));
    }
    host_.runtime().setShape(runtime::ScreenShape::ofPixels(width, height, insets));
    const runtime::ScreenShape& shape = host_.runtime().shape();
    print(Json{{"viewport",
                {{"width", shape.canvas.x},
                 {"height", shape.canvas.y},
                 {"safe", {{"top", shape.safe.top}, {"right", shape.safe.right}, {"bottom", shape.safe.bottom},
                           {"left", shape.safe.left}}}}}});
  }

  // Where a finger can touch the element: its hit area in interface units, or that it is
  // not visible (hidden, or scrolled out of its list).
  void rect(const std::string& name) {
    runtime::Element& target = element(name);
    runtime::Rect r;
    runtime::SceneWalk walk;
    if (!target.shown() || !runtime::visibleHitArea(walk.walk(screenOrFail().root()), target, r)) {
      print(Json{{"rect", name}, {"visible", false}});
      return;
    }
    print(Json{{"rect", name}, {"visible", true}, {"x0", r.x0}, {"y0", r.y0}, {"x1", r.x1}, {"y1", r.y1}});
  }

  static int steps(const std::vector<std::string>& w, std::size_t at) {
    return w.size() > at ? static_cast<int>(wholeWithin(w[at], "steps", 1, kMaxSteps)) : 10;
  }

  // A finger's tap: the same hit testing and dispatch as the window's pointer.
  void touch(const std::vector<std::string>& w) {
    screenOrFail();
    const runtime::Vec2 p = canvasPoint(w[1], w[2]);
    host_.input().pointerDown(p);
    host_.input().pointerUp(p);
  }

  void swipe(const std::vector<std::string>& w) {
    if (w.size() != 5 && w.size() != 6) throw CommandError("'swipe' takes X1 Y1 X2 Y2 [STEPS]");
    screenOrFail();
    const runtime::Vec2 from = canvasPoint(w[1], w[2]);
    const runtime::Vec2 to = canvasPoint(w[3], w[4]);
    const int n = steps(w, 5);
    runtime::InputDispatch& input = host_.input();
    input.pointerDown(from);
    for (int i = 1; i <= n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(n);
      input.pointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    input.pointerUp(to);
  }

  // A key press as the window and the browser pass it on; Escape with nothing open closes
  // the game as it would close the window.
  // The controls as assistive technology and the keyboard see them.
  void access() {
    Json description = Json::parse(accessNow(host_).json());
    description.erase("version");
    print(Json{{"access", std::move(description)}});
  }

  void key(const std::string& name) {
    screenOrFail();
    if (!isGameKey(host_, name)) throw CommandError("unknown key '" + name + "'");
    if (pressKey(host_, name) == KeyOutcome::Quit) host_.quit();
  }

  void drag(const std::vector<std::string>& w) {
    if (w.size() != 6 && w.size() != 7) throw CommandError("'drag' takes NAME X1 Y1 X2 Y2 [STEPS]");
    runtime::Element& target = element(w[1]);
    if (!target.shown()) throw CommandError("element '" + w[1] + "' is hidden");
    if (target.dragHandlers().empty()) throw CommandError("element '" + w[1] + "' takes no drags");
    const auto x1 = static_cast<float>(numberWithin(w[2], "x1", -kMaxCoordinate, kMaxCoordinate));
    const auto y1 = static_cast<float>(numberWithin(w[3], "y1", -kMaxCoordinate, kMaxCoordinate));
    const auto x2 = static_cast<float>(numberWithin(w[4], "x2", -kMaxCoordinate, kMaxCoordinate));
    const auto y2 = static_cast<float>(numberWithin(w[5], "y2", -kMaxCoordinate, kMaxCoordinate));
    const int steps = Driver::steps(w, 6);
    // Copy: a handler may change the element's handlers.
    const auto handlers = target.dragHandlers();
    for (auto* h : handlers) h->dragBegin({x1, y1});
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      const runtime::Vec2 p{x1 + (x2 - x1) * t, y1 + (y2 - y1) * t};
      for (auto* h : handlers) h->dragMove(p);
    }
    for (auto* h : handlers) h->dragEnd({x2, y2});
  }

  void inspect(const std::string& address) {
    runtime::Component* component = screenOrFail().findComponent(address);
    if (component == nullptr) throw CommandError("no single component '" + address + "' on this screen");
    Json fields = Json::object();
    for (const auto& field : component->type().fields) fields[field.name] = field.inspect(*component);
    print(Json{{"inspect", address}, {"fields", std::move(fields)}});
  }

  void screen() {
    const runtime::Screen* screen = host_.runtime().screen();
    print(Json{{"screen", screen ? Json(screen->number()) : Json(nullptr)}});
  }

  void prefs() {
    Json all = Json::object();
    for (const auto& entry : host_.prefs().all()) {
      std::visit([&](const auto& v) { all[entry.first] = v; }, entry.second);
    }
    print(Json{{"prefs", std::move(all)}});
  }

  void log() {
    Json lines = Json::array();
    for (auto& line : host_.log().takeRecent()) lines.push_back(std::move(line));
    print(Json{{"log", std::move(lines)}});
  }

  void files() {
    Json all = Json::object();
    for (const auto& entry : host_.files().list(host_.dataDir())) all[entry.name] = entry.size;
    print(Json{{"files", std::move(all)}});
  }

  // What a long run must not pile up: the screen's elements (destroyed ones included, as
  // they are kept until the screen ends) and the live timers and delayed routines.
  void stats() {
    const runtime::Screen* screen = host_.runtime().screen();
    print(Json{{"stats", {{"elements", screen ? Json(screen->elementCount()) : Json(nullptr)},
                          {"timers", host_.loop().liveTimers()}}}});
  }

  void ads(const std::string& mode) {
    if (mode == "fill") host_.ads().setMode(platform::AdMode::Fill);
    else if (mode == "nofill") host_.ads().setMode(platform::AdMode::NoFill);
    else if (mode == "noshow") host_.ads().setMode(platform::AdMode::NoShow);
    else throw CommandError("'ads' takes fill, nofill or noshow");
  }

  void games(const std::string& mode) {
    if (platform::OnlineGamesService* online = host_.online()) return onlineGames(*online, mode);
    if (mode == "signedin") host_.games().setSignedIn(true);
    else if (mode == "signedout") host_.games().setSignedIn(false);
    else if (mode == "fail") host_.games().setFailing(true);
    else throw CommandError("'games' takes signedin, signedout or fail");
  }

  // With --server: `games wait` lets the requests sent so far finish (in real time, at most
  // ten seconds) and prints the service's state; `games ours` and `games theirs` settle a
  // cloud save conflict.
  void onlineGames(platform::OnlineGamesService& online, const std::string& mode) {
    if (mode == "ours" || mode == "theirs") {
      host_.chooseCloudRig(mode == "ours");
    } else if (mode != "wait") {
      throw CommandError("with --server, 'games' takes wait, ours or theirs");
    }
    online.finish(10.0);
    Json state{{"signedIn", online.isAuthenticated()}, {"rank", online.rankText()}, {"linkCode", online.linkCode()},
               {"saveVersion", online.saveVersion()}, {"pending", online.pending()}};
    if (const auto& conflict = online.conflict()) {
      state["conflict"] = Json{{"device", conflict->theirs.device}, {"balance", conflict->theirs.balance},
                               {"saved", conflict->theirs.savedMs}, {"version", conflict->theirs.version},
                               {"ours", conflict->ourBalance}};
    }
    print(Json{{"games", std::move(state)}});
  }

  // A file dropped on the window: a save archive is checked whole and the import question
  // asked (import_confirm, import_cancel); one refused says why on the panel's status line.
  void drop(const std::string& file) {
    screenOrFail();
    std::string error;
    platform::RealFileSystem disk;
    const auto bytes = disk.readAll(file, error);
    const bool asked = bytes && host_.askImport(*bytes, file, error);
    Json report{{"drop", file}, {"question", asked}};
    if (!asked) {
      report["refused"] = error;
      if (game::SaveTransfer* transfer = host_.saveTransfer()) transfer->showStatus(importOutcome(false, file, error));
    }
    print(report);
  }

  void screenshot(const std::string& file) {
    std::string error;
    const WindowFunctions* window = windowFunctions(error);
    if (window == nullptr) throw CommandError("screenshot needs the desktop renderer: " + error);
    if (!window->screenshot(host_, file, error)) throw CommandError("screenshot: " + error);
  }

  const ScriptOptions& options_;
  std::ostream& out_;
  std::unique_ptr<GameHost> ownHost_;
  GameHost& host_;
  std::int64_t frame_ = 0;
};

ScriptSession::ScriptSession(ScriptOptions options, std::ostream& out)
    : options_(std::move(options)), out_(out) {
  if (options_.fps < 1 || options_.fps > 10000) throw std::invalid_argument("--fps must be from 1 to 10000");
  const fs::path dataDir = options_.dataDir ? *options_.dataDir : freshDataDir();
  driver_ = std::make_unique<Driver>(options_, dataDir, out_);
  if (!options_.dataDir) driver_->print(Json{{"dataDir", dataDir.string()}});
}

ScriptSession::~ScriptSession() = default;

void ScriptSession::endForExit() {
  driver_->endForExit();
  out_.flush();
}

bool ScriptSession::run(const std::string& line, int lineNumber) {
  auto fail = [&](const std::string& message) {
    out_ << dumped(Json{{"error", message}, {"line", lineNumber}}) << '\n';
    out_.flush();
    return false;
  };
  if (line.size() > kMaxLineBytes) return fail("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
  if (!validUtf8(line)) return fail("line is not valid UTF-8");
  std::string text = line;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  const auto w = words(text);
  if (w.empty() || w[0][0] == '#') return true;
  try {
    driver_->run(w);
  } catch (const CommandError& e) {
    driver_->endCommand();
    return fail(e.what());
  } catch (const std::exception& e) {
    // Whatever else a command runs into still ends as a JSON error with its line.
    driver_->endCommand();
    return fail(std::string("internal error: ") + e.what());
  }
  driver_->endCommand();
  out_.flush();
  return true;
}

std::string runOnHost(GameHost& host, const std::string& line) {
  static const ScriptOptions options;
  std::ostringstream out;
  const auto w = words(line);
  try {
    if (w.empty()) throw CommandError("no command");
    static const std::set<std::string, std::less<>> offered{
        "inspect", "element", "screen", "prefs", "files", "log", "stats", "tap", "ads", "games", "access"};
    if (!offered.contains(w[0])) throw CommandError("'" + w[0] + "' is not offered here");
    Driver(options, host, out).run(w);
  } catch (const CommandError& e) {
    return Json{{"error", e.what()}, {"line", 0}}.dump();
  }
  std::string text = out.str();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

namespace {

// Debug and sanitizer builds free everything at the process's end, so that leaks show;
// release builds leave the session to the operating system (ScriptOptions::endsProcess).
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
constexpr bool kFreeAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kFreeAtExit = true;
#else
constexpr bool kFreeAtExit = false;
#endif
#else
constexpr bool kFreeAtExit = false;
#endif

// A session left at the process's end, still reachable so that leak checkers do not count it.
const ScriptSession* leftAtExit = nullptr;

}  // namespace

int runScript(std::istream& in, std::ostream& out, const ScriptOptions& options) {
  std::unique_ptr<ScriptSession> session;
  try {
    session = std::make_unique<ScriptSession>(options, out);
  } catch (const std::exception& e) {
    out << dumped(Json{{"error", e.what()}, {"line", 0}}) << '\n';
    return 1;
  }
  int status = 0;
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    if (!session->run(line, ++lineNumber)) {
      status = 1;
      break;
    }
  }
  if (options.endsProcess) {
    session->endForExit();
    if (!kFreeAtExit) leftAtExit = session.release();
  }
  return status;
}

}  // namespace coinrig::app
