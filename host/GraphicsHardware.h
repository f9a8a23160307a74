#pragma once

struct SDL_Window;

namespace coinrig::app {

// Whether GL in this window can reach graphics hardware. False only where it plainly cannot:
// an X server without a direct-rendering extension (DRI3, DRI2 or NVIDIA's own), such as a
// virtual one (Xvfb), where GL is emulated on the processor. Elsewhere (Wayland, another
// system, an X server that cannot be asked) true, and SDL chooses.
bool graphicsHardwareBehind(SDL_Window* window);

}  // namespace coinrig::app
