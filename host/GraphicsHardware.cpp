// Apart from the window's code: SDL's window-system header brings Xlib's macros with it.
#include "GraphicsHardware.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <initializer_list>

namespace coinrig::app {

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
  bool hardware = query == nullptr;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (query != nullptr && query(info.info.x11.display, extension, &opcode, &event, &error)) hardware = true;
  }
  SDL_UnloadObject(xlib);
  return hardware;
#else
  (void)window;
  return true;
#endif
}

}  // namespace coinrig::app
