// The task manager's usage graphs on the real main screen: where the points and segments of
// a redraw go, and the memory figure that feeds its graph.

#include <gtest/gtest.h>

#include <cmath>

#include "RecordScript.h"
#include "GameHost.h"
#include "thermal/WindowGraph.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

float f(const json& value) { return value.get<float>(); }

// Checks one redraw: point i at (50 i, h x value / 100), segment i from point i-1 to point i
// (centred between them, as long as the gap, turned by its slope), the rest not placed.
void expectDrawn(const json& graph, float height) {
  const json& values = graph["valueList"];
  // ASSERT leaves this function but not the test that called it. It guards the indexing below,
  // which relies on the list's real length.
  ASSERT_EQ(values.size(), game::WindowGraph::kValues);
  for (std::size_t i = 0; i < game::GraphPool::kSize; ++i) {
    SCOPED_TRACE(i);
    const json& point = graph["points"][i];
    const json& segment = graph["dotConnection"][i];
    if (i >= values.size()) {
      EXPECT_TRUE(point["anchoredPosition"].is_null());
      EXPECT_TRUE(segment["anchoredPosition"].is_null());
      continue;
    }
    const float x = static_cast<float>(i) * 50;
    // Points are compared exactly, so the quotient is taken first and all of it stays in float:
    // another order could differ in the last bit. At height 100 a value of 50 gives y 50.
    const float y = height * (f(values[i]) / 100.0f);
    EXPECT_EQ(f(point["anchoredPosition"][0]), x);
    EXPECT_EQ(f(point["anchoredPosition"][1]), y);
    EXPECT_EQ(point["size"], json::array({11, 11}));
    // The first point has nothing to its left, so slot 0 has no segment: seven points make six
    // segments.
    if (i == 0) {
      EXPECT_TRUE(segment["anchoredPosition"].is_null());
      continue;
    }
    const float px = x - 50;
    const float py = height * (f(values[i - 1]) / 100.0f);
    EXPECT_NEAR(f(segment["anchoredPosition"][0]), (px + x) / 2, 1e-3);
    EXPECT_NEAR(f(segment["anchoredPosition"][1]), (py + y) / 2, 1e-3);
    // The square root and the arctangent round, hence the tolerance. A rise of 50 over the gap of
    // 50 gives a length of about 70.71 and, in degrees, a turn of 45.
    EXPECT_NEAR(f(segment["size"][0]), std::hypot(50.0f, y - py), 1e-3);
    EXPECT_EQ(f(segment["size"][1]), 3);
    EXPECT_NEAR(f(segment["rotation"]), std::atan2(y - py, 50.0f) * 57.29578f, 1e-3);
  }
}

TEST(UsageGraphs, EveryGraphStartsAsAFlatLineAtTheBottom) {
  ScriptHarness harness;
  // Before the first feed: activation drew seven zeros.
  auto r = harness.run("launch main\ninspect cpu_graph/WindowGraph\ninspect ram_graph/WindowGraph\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  for (const char* g : {"cpu_graph/WindowGraph", "ram_graph/WindowGraph"}) {
    const json& graph = fields(r, g);
    EXPECT_EQ(graph["valueList"], json::array({0, 0, 0, 0, 0, 0, 0}));
    // With zeros every y is 0 at any height, so the 100 given here does not affect the result.
    expectDrawn(graph, 100);
    for (std::size_t i = 1; i < 7; ++i) {
      // Stricter than expectDrawn: a flat segment must come out as exactly 50 long and unturned,
      // with no rounding left over.
      EXPECT_EQ(graph["dotConnection"][i]["size"], json::array({50, 3}));
      EXPECT_EQ(graph["dotConnection"][i]["rotation"], 0);
    }
  }
}

TEST(UsageGraphs, TheMemoryFigureFeedsItsGraphEveryHalfSecond) {
  ScriptHarness harness;
  std::string script = "launch main\nelement ram_graph\n";
  // Both inspections follow the same advance, so reply k of the graph and reply k of the memory
  // figure show the same moment.
  for (int i = 0; i < 12; ++i) script += "advance 0.5\ninspect ram_graph/WindowGraph\ninspect MemoryUpdate\n";
  auto r = harness.run(script);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const float height = f(r.out("element ram_graph")["size"][1]);
  for (std::size_t k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    const json& graph = fields(r, "ram_graph/WindowGraph", k);
    const json& memory = fields(r, "MemoryUpdate", k);
    const int usage = memory["usageVal"];
    EXPECT_GE(usage, 15);
    EXPECT_LE(usage, 79);
    EXPECT_EQ(memory["usage"]["text"], std::to_string(usage) + "%");
    // The newest value enters at the right end, index 6, and pushes the others one place to the
    // left.
    EXPECT_EQ(graph["valueList"][6], usage);
    // The last round's newest value must now sit one place to the left. A second feed within the
    // half second would have pushed it on to index 4. Round 0 has no earlier reply to compare
    // with.
    if (k > 0) {
      EXPECT_EQ(graph["valueList"][5], fields(r, "ram_graph/WindowGraph", k - 1)["valueList"][6]);
    }
    expectDrawn(graph, height);
  }
}

// The processor's usage reaches its graph at once and then every half second: three
// readings by 1.25 s, the newest last, as its label shows it.
TEST(UsageGraphs, TheProcessorsUsageFeedsItsGraphFromTheStartEveryHalfSecond) {
  ScriptHarness harness;
  auto r = harness.run("launch main\nadvance 0.05\ninspect cpu_graph/WindowGraph\nadvance 1.2\n"
                       "inspect cpu_graph/WindowGraph\ninspect CPUHeat\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const json& first = fields(r, "cpu_graph/WindowGraph")["valueList"];
  EXPECT_EQ(first[5], 0);
  EXPECT_GT(f(first[6]), 20);  // after the first heat step, which runs before it
  const json& values = fields(r, "cpu_graph/WindowGraph", 1)["valueList"];
  EXPECT_EQ(values[3], 0);
  EXPECT_EQ(values[4], first[6]);
  EXPECT_GT(f(values[5]), f(values[4]));
  EXPECT_GT(f(values[6]), f(values[5]));
  EXPECT_EQ(fields(r, "CPUHeat")["cpuUsage"]["text"], std::to_string(static_cast<int>(std::lround(f(values[6])))) + "%");
}

TEST(UsageGraphs, TheTaskManagerCarriesItsFourGraphsWhenDragged) {
  ScriptHarness harness;
  const char* graphs[] = {"cpu_graph", "gpu_graph", "gpu2_graph", "ram_graph"};
  std::string look = "element task_manager\n";
  for (const char* g : graphs) look += std::string("element ") + g + "\n";
  auto r = harness.run("launch main\n" + look + "drag task_manager 540 405 540 625\n" + look);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const float moved = f(r.out("element task_manager", 1)["position"][1]) - f(r.out("element task_manager")["position"][1]);
  EXPECT_EQ(moved, 220);
  for (std::size_t g = 0; g < std::size(graphs); ++g) {
    SCOPED_TRACE(graphs[g]);
    const std::string element = std::string("element ") + graphs[g];
    // A card's readings show only with a card in its slot, and a fresh rig has none.
    const bool card = std::string(graphs[g]) == "gpu_graph" || std::string(graphs[g]) == "gpu2_graph";
    EXPECT_EQ(r.out(element)["shown"], !card);
    EXPECT_EQ(f(r.out(element, 1)["position"][1]) - f(r.out(element)["position"][1]), moved);
    EXPECT_EQ(r.out(element, 1)["position"][0], r.out(element)["position"][0]);
  }
}

// A graph fed exact values, on the real main screen: the processor graph, whose own feed
// has not run again since the screen started.
class FedGraph : public ::testing::Test {
 protected:
  FedGraph() : host_(HostOptions{harness_.dir(), COINRIG_TEST_CONTENT_DIR, platform::PlatformId::Android, false, false, 1}) {
    host_.launch(1);
    component_ = host_.runtime().screen()->findComponent("cpu_graph/WindowGraph");
    // A missing component or one of another type leaves graph_ null, so each test asserts on it
    // before doing anything else.
    graph_ = dynamic_cast<game::WindowGraph*>(component_);
  }
  // Gives the fields the shape of a script's inspect reply, by way of text, so expectDrawn can
  // read either. It dereferences component_, so call it after the check of graph_.
  json inspect() const {
    json out = json::object();
    for (const auto& field : component_->type().fields) out[field.name] = json::parse(field.inspect(*component_).dump());
    return out;
  }

  // Must stay declared before host_: members are built in this order, and host_ takes its data
  // folder from harness_.dir().
  ScriptHarness harness_;
  GameHost host_;
  // This and graph_ point at one object that belongs to the host's screen: this one reads its
  // fields, graph_ feeds it.
  runtime::Component* component_ = nullptr;
  game::WindowGraph* graph_ = nullptr;
};

TEST_F(FedGraph, FiftyThenHundredClimbsFromHalfToFullHeight) {
  ASSERT_NE(graph_, nullptr);
  // Starting from seven zeros, the two calls leave 0, 0, 0, 0, 0, 50, 100, so the last two
  // segments are the ones that climb.
  graph_->UpdateList(50);
  graph_->UpdateList(100);
  const json graph = inspect();
  expectDrawn(graph, 100);
  const json& last = graph["dotConnection"][6];
  EXPECT_EQ(graph["points"][5]["anchoredPosition"], json::array({250, 50}));
  EXPECT_EQ(graph["points"][6]["anchoredPosition"], json::array({300, 100}));
  EXPECT_NEAR(f(last["anchoredPosition"][0]), 275, 1e-3);
  EXPECT_NEAR(f(last["anchoredPosition"][1]), 75, 1e-3);
  EXPECT_NEAR(f(last["size"][0]), 50 * std::sqrt(2.0f), 1e-3);
  EXPECT_NEAR(f(last["rotation"]), 45, 1e-4);
  // The step before it, from 0 to 50.
  EXPECT_NEAR(f(graph["dotConnection"][5]["rotation"]), std::atan2(50.0f, 50.0f) * 57.29578f, 1e-4);
}

TEST_F(FedGraph, EqualValuesGiveFlatSegmentsAndAHundredSitsOnTheTopEdge) {
  ASSERT_NE(graph_, nullptr);
  // Seven values push out all the zeros of the start; with fewer, a slope would remain on the
  // left.
  for (int i = 0; i < 7; ++i) graph_->UpdateList(100);
  const json graph = inspect();
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(graph["points"][i]["anchoredPosition"][1], 100);
  for (std::size_t i = 1; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(graph["dotConnection"][i]["size"], json::array({50, 3}));
    EXPECT_EQ(graph["dotConnection"][i]["rotation"], 0);
    EXPECT_EQ(graph["dotConnection"][i]["anchoredPosition"][1], 100);
  }
}

TEST_F(FedGraph, ARedrawCreatesNoElements) {
  ASSERT_NE(graph_, nullptr);
  // Counted after the launch, so the elements made for the first drawing are included and any
  // growth comes from the updates.
  const std::size_t before = host_.runtime().screen()->elementCount();
  for (int i = 0; i < 20; ++i) graph_->UpdateList(static_cast<float>(i * 5));
  EXPECT_EQ(host_.runtime().screen()->elementCount(), before);
}

}  // namespace
}  // namespace coinrig::app
