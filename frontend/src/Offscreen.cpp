/*
 * Turns a screen, or the pixels a live renderer already holds, into a PNG file. Both entry points
 * fill an ARGB surface and hand it to writePng, which encodes in memory before writeBytes touches
 * the disk, so a failed encode leaves the target file as it was. Failures come back as false with
 * a message in the caller's error string. Taking a screenshot starts the SDL helper libraries
 * itself; saving from an existing renderer does not.
 */
#include "coinrig/frontend/Offscreen.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "coinrig/platform/FileSystem.h"

namespace coinrig::frontend {

namespace {

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RendererFree {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

struct RwClose {
  void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};

// Writes the whole file or reports why not. A regular file (or a new one) is replaced
// whole, through a temporary file beside it; anything else (a device, a pipe) is written in
// place and every write, the flush and the close are checked, so a full disk is a failure
// and never a cut picture reported as saved.
bool writeBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, std::string& error) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  // A status that cannot be read also goes this way, so the atomic write supplies the error text.
  if (ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) {
    platform::RealFileSystem files(false);
    return files.writeAtomic(file, bytes, error);
  }
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) {
    error = std::string(std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
  int err = ok ? 0 : errno;
  // The close runs even after a failed write, but its errno counts only if all before it
  // succeeded: the first error is the one reported.
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) error = std::strerror(err != 0 ? err : EIO);
  return ok;
}

bool writePng(SDL_Surface* surface, const std::filesystem::path& file, std::string& error) {
  // Encoded in memory first: a PNG of raw pixels is at most a little larger than they are.
  const std::size_t room = static_cast<std::size_t>(surface->h) * (static_cast<std::size_t>(surface->pitch) + 1) * 11 / 10 + 65536;
  std::vector<std::uint8_t> png(room);
  // Declared after the buffer, so the stream closes before the bytes it points into are freed.
  std::unique_ptr<SDL_RWops, RwClose> rw(SDL_RWFromMem(png.data(), static_cast<int>(png.size())));
  if (!rw || IMG_SavePNG_RW(surface, rw.get(), 0) != 0) {
    error = "cannot encode '" + file.string() + "': " + IMG_GetError();
    return false;
  }
  // The stream position after encoding is the PNG's real length; the spare room is cut off here.
  png.resize(static_cast<std::size_t>(SDL_RWtell(rw.get())));
  std::string why;
  if (!writeBytes(file, png, why)) {
    error = "cannot write '" + file.string() + "': " + why;
    return false;
  }
  return true;
}

}  // namespace

bool startLibraries(std::string& error) {
  // Set only once both libraries are up, so a failed start is tried again on the next call.
  static bool started = false;
  if (started) return true;
  // SDL reads this hint as each texture is created, so it has to be set before the first one.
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
    // The inner scope ends the Renderer, which destroys its textures, while the SDL renderer that
    // owns them still exists.
    Renderer renderer(sdl.get(), resources, log);
    renderer.draw(screen, now);
    // SDL may queue drawing commands; presenting flushes them into the surface before it is
    // encoded.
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
