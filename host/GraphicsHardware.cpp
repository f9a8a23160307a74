// Apart from the window's code: SDL's window-system header brings Xlib's macros with it.
#include "GraphicsHardware.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <initializer_list>

namespace coinrig::app {

bool xServerHasGraphicsHardware(const std::function<bool(const char* extension)>& offers) {
  bool hardware = false;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    if (offers(extension)) hardware = true;
  }
  return hardware;
}

bool drawsWithSoftwareRenderer(const char* chosenRenderer, const std::function<bool()>& hardwareBehind) {
  const bool chosen = chosenRenderer != nullptr && *chosenRenderer != '\0';
  return !chosen && !hardwareBehind();
}

bool graphicsHardwareBehind(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
  // Xlib through SDL's loader, as SDL itself reaches it: the game links no X library.
  void* xlib = SDL_LoadObject("libX11.so.6");
  if (xlib == nullptr) return true;
  using QueryExtension = Bool (*)(Display*, const char*, int*, int*, int*);
  const auto query = reinterpret_cast<QueryExtension>(SDL_LoadFunction(xlib, "XQueryExtension"));
  bool hardware = true;
  if (query != nullptr) {
    hardware = xServerHasGraphicsHardware([&](const char* extension) {
      int opcode = 0;
      int event = 0;
      int error = 0;
      return query(info.info.x11.display, extension, &opcode, &event, &error) != False;
    });
  }
  SDL_UnloadObject(xlib);
  return hardware;
#else
  (void)window;
  return true;
#endif
}

}  // namespace coinrig::app
