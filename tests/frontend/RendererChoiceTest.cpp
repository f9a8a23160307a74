// Which renderer the window asks SDL for: its software one, framebuffer acceleration off, only
// where GL would be emulated on the processor and nobody chose a renderer. The X server and
// the hint are given here, so the choice is checked without graphics hardware or a display.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "GraphicsHardware.h"

namespace coinrig::app {
namespace {

TEST(RendererChoice, AnXServerHasGraphicsHardwareBehindItWhenItOffersDirectRendering) {
  struct Case {
    std::set<std::string> extensions;
    bool hardware;
  };
  const Case cases[] = {
      {{}, false},
      {{"GLX", "RANDR", "MIT-SHM"}, false},  // Xvfb: GL, but emulated
      {{"GLX", "DRI3"}, true},
      {{"DRI2"}, true},
      {{"GLX", "NV-GLX"}, true},  // NVIDIA's own driver
  };
  for (const Case& c : cases) {
    std::string names;
    for (const std::string& e : c.extensions) names += e + " ";
    SCOPED_TRACE(names);
    EXPECT_EQ(xServerHasGraphicsHardware([&](const char* e) { return c.extensions.contains(e); }), c.hardware);
  }
}

TEST(RendererChoice, TheSoftwareRendererOnlyWhereNoRendererWasChosenAndNoHardwareIsBehind) {
  struct Case {
    const char* chosen;  // SDL_RENDER_DRIVER
    bool hardware;
    bool software;
    bool hardwareAsked;
  };
  const Case cases[] = {
      {nullptr, false, true, true},     // Xvfb, nothing chosen
      {"", false, true, true},          // an empty hint chooses nothing
      {nullptr, true, false, true},     // a graphics card: SDL picks the accelerated one
      {"opengl", false, false, false},  // chosen: honoured, the X server is not asked
      {"software", true, false, false}, // chosen: the hint gives SDL its software one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen == nullptr ? "(none)" : std::string("'") + c.chosen + "'");
    bool asked = false;
    const bool software = drawsWithSoftwareRenderer(c.chosen, [&] {
      asked = true;
      return c.hardware;
    });
    EXPECT_EQ(software, c.software);
    EXPECT_EQ(asked, c.hardwareAsked);
  }
}

}  // namespace
}  // namespace coinrig::app
