#pragma once

#include <functional>

struct SDL_Window;

namespace coinrig::app {

// Whether an X server that offers the extensions `offers` says yes to has graphics hardware
// behind it: one of the direct-rendering extensions (DRI3, DRI2 or NVIDIA's own) is there.
// A virtual server (Xvfb) offers GLX without them, emulating GL on the processor.
bool xServerHasGraphicsHardware(const std::function<bool(const char* extension)>& offers);

// Whether the window draws with SDL's software renderer, framebuffer acceleration off: when
// no renderer was chosen (`chosenRenderer`, SDL's SDL_RENDER_DRIVER hint, null or empty when
// none) and `hardwareBehind` says no graphics hardware is behind the display; it is asked
// only when no renderer was chosen. Otherwise SDL picks an accelerated one, the chosen first.
bool drawsWithSoftwareRenderer(const char* chosenRenderer, const std::function<bool()>& hardwareBehind);

// Whether GL in this window can reach graphics hardware. False only where it plainly cannot:
// an X server without a direct-rendering extension (DRI3, DRI2 or NVIDIA's own), such as a
// virtual one (Xvfb), where GL is emulated on the processor. Elsewhere (Wayland, another
// system, an X server that cannot be asked) true, and SDL chooses.
bool graphicsHardwareBehind(SDL_Window* window);

}  // namespace coinrig::app
