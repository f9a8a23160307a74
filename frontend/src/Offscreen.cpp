#include "coinrig/frontend/Offscreen.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <memory>

namespace coinrig::frontend {

namespace {

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RendererFree {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

bool writePng(SDL_Surface* surface, const std::filesystem::path& file, std::string& error) {
  if (IMG_SavePNG(surface, file.string().c_str()) != 0) {
    error = "cannot write '" + file.string() + "': " + IMG_GetError();
    return false;
  }
  return true;
}

}  // namespace

bool startLibraries(std::string& error) {
  static bool started = false;
  if (started) return true;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
    return false;
  }
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
    error = std::string("cannot start SDL_image: ") + IMG_GetError();
    return false;
  }
  started = true;
  return true;
}

bool saveScreenshot(runtime::Screen* screen, platform::Ticks now,
                    const runtime::Resources& resources, platform::Log& log,
                    const std::filesystem::path& file, int width, int height, std::string& error) {
  if (!startLibraries(error)) return false;
  if (width < 1 || height < 1 || width > 8192 || height > 8192) {
    error = "bad screenshot size";
    return false;
  }
  std::unique_ptr<SDL_Surface, SurfaceFree> surface(
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) {
    error = std::string("cannot make a surface: ") + SDL_GetError();
    return false;
  }
  std::unique_ptr<SDL_Renderer, RendererFree> sdl(SDL_CreateSoftwareRenderer(surface.get()));
  if (!sdl) {
    error = std::string("cannot make a renderer: ") + SDL_GetError();
    return false;
  }
  {
    Renderer renderer(sdl.get(), resources, log);
    renderer.draw(screen, now);
    SDL_RenderPresent(sdl.get());
  }
  return writePng(surface.get(), file, error);
}

bool saveRendererPng(SDL_Renderer* renderer, const std::filesystem::path& file, std::string& error) {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width < 1 || height < 1) {
    error = std::string("cannot read the window size: ") + SDL_GetError();
    return false;
  }
  std::unique_ptr<SDL_Surface, SurfaceFree> surface(
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface || SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) != 0) {
    error = std::string("cannot read the window's pixels: ") + SDL_GetError();
    return false;
  }
  return writePng(surface.get(), file, error);
}

}  // namespace coinrig::frontend
