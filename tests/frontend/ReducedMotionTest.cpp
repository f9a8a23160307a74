// Reduced motion, from the player's setting ("reducedMotion" = 1) or the system's wish: clips
// hold their first frame, graphs redraw at most once a second, menus and the tutorial's
// dialog arrive without moving, so the screen stands still but for the figures it shows.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "ScriptHarness.h"
#include "WindowHarness.h"
#include "coinrig/frontend/Offscreen.h"
#include "coinrig/runtime/Runtime.h"

namespace coinrig::app {
namespace {

namespace fs = std::filesystem;

void writeReducedSetting(const fs::path& dir) { std::ofstream(dir / "prefs.json") << R"({"reducedMotion": 1})"; }

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

Surface loadPng(const fs::path& file) {
  std::string error;
  frontend::startLibraries(error);
  SDL_Surface* raw = IMG_Load(file.string().c_str());
  if (raw == nullptr) return nullptr;
  Surface converted(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0));
  SDL_FreeSurface(raw);
  return converted;
}

// The rectangle an element covers, from `element NAME` (centred on its position), in the
// picture's rows (y down), widened by a few pixels for anti-aliased edges.
struct Box {
  int x0, y0, x1, y1;
};
Box boxOf(const nlohmann::json& element) {
  const float x = element["position"][0], y = element["position"][1];
  const float w = element["size"][0].get<float>() * element["scale"][0].get<float>();
  const float h = element["size"][1].get<float>() * element["scale"][1].get<float>();
  constexpr float kEdge = 4;
  return {static_cast<int>(x - w / 2 - kEdge), static_cast<int>(1920 - (y + h / 2) - kEdge),
          static_cast<int>(x + w / 2 + kEdge), static_cast<int>(1920 - (y - h / 2) + kEdge)};
}

// Pixels that differ between two pictures of the whole canvas, outside `masked`.
int differingPixels(SDL_Surface* a, SDL_Surface* b, const std::vector<Box>& masked) {
  int differing = 0;
  for (int y = 0; y < a->h; ++y) {
    const auto* ra = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a->pixels) + y * a->pitch);
    const auto* rb = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b->pixels) + y * b->pitch);
    for (int x = 0; x < a->w; ++x) {
      if (ra[x] == rb[x]) continue;
      bool inside = false;
      for (const Box& m : masked) inside = inside || (x >= m.x0 && x <= m.x1 && y >= m.y0 && y <= m.y1);
      if (!inside) ++differing;
    }
  }
  return differing;
}

// What changes because the rig's figures change, not because anything moves: the balance,
// the rate, the heat tints and the task manager's readings.
const char* const kLiveFigures[] = {"balance",  "rate",      "cpu_overlay", "gpu_overlay", "gpu2_overlay",
                                    "cpu_temp", "cpu_usage", "gpu_temp",    "gpu_usage",   "gpu2_temp",
                                    "gpu2_usage", "cpu_graph", "gpu_graph", "gpu2_graph",  "ram_monitor",
                                    "next_goal"};

TEST(ReducedMotionTest, TwoScreenshotsASecondApartDifferOnlyInTheFigures) {
  for (const bool reduced : {true, false}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    ScriptHarness h;
    if (reduced) writeReducedSetting(h.dir());
    std::string script = "launch main\nadvance 0.3\nscreenshot " + (h.dir() / "a.png").string() +
                         "\nadvance 1\nscreenshot " + (h.dir() / "b.png").string() + "\n";
    for (const char* name : kLiveFigures) script += std::string("element ") + name + "\n";
    const auto result = h.run(script);
    ASSERT_EQ(result.status, 0) << (result.lines.empty() ? "" : result.lines.back().dump());
    std::vector<Box> masked;
    for (const char* name : kLiveFigures) masked.push_back(boxOf(result.out(std::string("element ") + name)));
    Surface a = loadPng(h.dir() / "a.png");
    Surface b = loadPng(h.dir() / "b.png");
    ASSERT_TRUE(a && b);
    const int differing = differingPixels(a.get(), b.get(), masked);
    // With full motion the tutorial's sentence is still being typed out.
    if (reduced) EXPECT_EQ(differing, 0);
    else EXPECT_GT(differing, 500);
  }
}

TEST(ReducedMotionTest, GraphsRedrawAtMostOnceASecond) {
  for (const bool reduced : {true, false}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    ScriptHarness h;
    if (reduced) writeReducedSetting(h.dir());
    std::string script = "launch main\nadvance 0.05\n";
    constexpr int kSamples = 8;  // every half second, while the heat rises
    for (int i = 0; i < kSamples; ++i) script += "advance 0.5\ninspect cpu_graph/WindowGraph\n";
    const auto result = h.run(script);
    ASSERT_EQ(result.status, 0);
    int redraws = 0;
    for (int i = 1; i < kSamples; ++i) {
      const auto& before = result.out("inspect cpu_graph/WindowGraph", static_cast<std::size_t>(i - 1))["fields"]["points"];
      const auto& after = result.out("inspect cpu_graph/WindowGraph", static_cast<std::size_t>(i))["fields"]["points"];
      const bool redrawn = before != after;
      redraws += redrawn ? 1 : 0;
      // Never two half seconds running.
      if (reduced && redrawn && i > 1) {
        EXPECT_EQ(result.out("inspect cpu_graph/WindowGraph", static_cast<std::size_t>(i - 2))["fields"]["points"], before)
            << "sample " << i;
      }
    }
    if (reduced) {
      EXPECT_GE(redraws, 3);  // it still follows the heat
      EXPECT_LE(redraws, 4);
    } else {
      EXPECT_EQ(redraws, kSamples - 1);
    }
  }
}

TEST(ReducedMotionTest, TheMenuArrivesWithoutSliding) {
  for (const bool reduced : {true, false}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    ScriptHarness h;
    if (reduced) writeReducedSetting(h.dir());
    const auto result = h.run("launch main\nadvance 1\ntap menu_button\nframes 2\nelement main_menu\nadvance 2\nelement main_menu\n");
    ASSERT_EQ(result.status, 0);
    const auto& soon = result.out("element main_menu", 0)["position"];
    const auto& settled = result.out("element main_menu", 1)["position"];
    if (reduced) EXPECT_EQ(soon, settled);
    else EXPECT_NE(soon, settled);
  }
}

// In the window, where the renderer lives from frame to frame: a turning fan stands still,
// whether the player's setting or the system asks.
TEST(ReducedMotionTest, ClipsHoldTheirFirstFrameInTheWindow) {
  enum class Ask { Nothing, Setting, System };
  for (const Ask ask : {Ask::Setting, Ask::System, Ask::Nothing}) {
    SCOPED_TRACE(static_cast<int>(ask));
    WindowHarness h;
    if (ask == Ask::Setting) writeReducedSetting(h.dir());
    GameWindow& w = h.open();
    runtime::MotionPreference& motion = w.host().runtime().motion();
    if (ask == Ask::System) motion.setSystemReduced(true);
    EXPECT_EQ(motion.reduced(), ask != Ask::Nothing);
    h.run(0.1);
    const Rect fan = h.drawnRect("cpu_fan");
    ASSERT_FALSE(fan.empty());
    const Region before = h.capture(fan);
    h.run(0.3);
    // The heat tint over the socket deepens meanwhile, by less than the tolerance.
    const double changed = changedShare(before, h.capture(fan));
    if (ask == Ask::Nothing) EXPECT_GT(changed, 0.02);
    else EXPECT_EQ(changed, 0.0);
  }
}

}  // namespace
}  // namespace coinrig::app
