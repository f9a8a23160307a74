/*
 * Drawing a frame takes two steps. draw() first walks the element tree, and drawItem, drawClip,
 * drawLabel and drawQuad turn what is shown into DrawOps without putting a pixel on the output.
 * drawScene then compares these calls with the previous frame's and replays either all of them or
 * those that reach a changed rectangle. The viewport and the canvas must be set before recording,
 * because record() stamps the current clip_ on each call and works out the pixels it may touch.
 * Textures for pictures and text are made on demand while recording; text textures and clip times
 * end with their screen, pictures stay.
 */
#include "coinrig/frontend/Renderer.h"

#include "coinrig/runtime/Runtime.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "coinrig/runtime/Access.h"
#include "coinrig/runtime/Runtime.h"

namespace coinrig::frontend {

namespace fs = std::filesystem;

namespace {

// More sizes than this of one picture and the nearest one is stretched instead.
constexpr std::size_t kMaxPictureSizes = 6;
// Limits the width a picture is rasterised at; the height follows from its proportions.
constexpr int kMaxPicturePixels = 4096;

// Given one column of an Affine, this is the scale along that axis even when rotated: (0, 2) gives
// 2, just as (2, 0) does.
float length(float x, float y) { return std::sqrt(x * x + y * y); }

// Colour parts outside 0 to 1 are clamped first, so the cast cannot wrap. 0.5 becomes 127.5 and
// rounds to 128.
Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Interface y grows up and pixel y grows down, so the top left pixel comes from x0 and y1. Edges
// round outwards to keep partly covered pixels: 10.3 to 20.1 becomes 10 to 21, a width of 11.
SDL_Rect pixelRect(const Viewport& viewport, const Rect& r) {
  const Vec2 topLeft = viewport.toPixels({r.x0, r.y1});
  const Vec2 bottomRight = viewport.toPixels({r.x1, r.y0});
  const int x0 = static_cast<int>(std::floor(topLeft.x));
  const int y0 = static_cast<int>(std::floor(topLeft.y));
  const int x1 = static_cast<int>(std::ceil(bottomRight.x));
  const int y1 = static_cast<int>(std::ceil(bottomRight.y));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}


// More changed rectangles than this in a frame are merged, the closest first.
constexpr std::size_t kMaxDirty = 12;
// A frame that changes more than this share of the output draws all of it.
constexpr double kFullRedrawShare = 0.6;

// The clamp keeps far-off coordinates, infinities included, inside the range of int, with room for
// the margins and subtractions that record() adds.
int floorPixel(float v) { return static_cast<int>(std::floor(std::clamp(v, -1e6f, 1e6f))); }
int ceilPixel(float v) { return static_cast<int>(std::ceil(std::clamp(v, -1e6f, 1e6f))); }

// `width` 0: the picture's own size. The loader leaves its stream open.
SDL_Surface* rasteriseSvg(const std::vector<char>& svg, int width) {
  // The stream reads `svg` in place, without a copy, so the vector must stay unchanged until the
  // surface is made. The surface belongs to the caller; upload() frees it.
  SDL_RWops* stream = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  if (stream == nullptr) return nullptr;
  SDL_Surface* surface = IMG_LoadSizedSVG_RW(stream, width, 0);
  SDL_RWclose(stream);
  return surface;
}

}  // namespace

std::string findFontFile() {
  // A path from the environment is returned without checking that it exists; a wrong one shows up
  // when font() tries to open it.
  if (const char* env = std::getenv("COINRIG_FONT"); env != nullptr && *env != '\0') return env;
  for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    std::error_code ec;
    // The error_code form keeps an unreadable directory from throwing; it just counts as not
    // found.
    if (fs::exists(candidate, ec)) return candidate;
  }
  return {};
}

int quantisedPixels(float pixels) {
  // Written as a negated comparison because each comparison with NaN is false, so NaN lands here
  // too.
  if (!(pixels > 8)) return 8;  // also NaN
  if (pixels > kMaxPicturePixels) return kMaxPicturePixels;
  int pow2 = 8;
  while (pow2 * 2 <= pixels) pow2 *= 2;
  // Worked example: 100 pixels gives pow2 64 and a step of 8; 100 / 8 is 12.5, rounded up to 13,
  // so the result is 104. Sizes from 97 to 104 therefore share one raster.
  const int step = pow2 / 8;
  return static_cast<int>(std::ceil(pixels / static_cast<float>(step))) * step;
}

// The SDL renderer is borrowed: the destructor does not destroy it, and it has to outlive this
// object, whose textures belong to it.
Renderer::Renderer(SDL_Renderer* sdl, const runtime::Resources& resources, platform::Log& log)
    : sdl_(sdl),
      resources_(resources),
      log_(log),
      clips_(resources.contentDir() / "animations", resources, log),
      fontFile_(findFontFile()) {
  if (fontFile_.empty()) log_.error("No font found for text; set COINRIG_FONT or run scripts/install-deps.sh");
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  // The software renderer draws into a surface of its own (the window's, or the caller's)
  // that keeps its pixels from frame to frame; a graphics card's back buffer does not.
  SDL_RendererInfo info;
  // If the query fails, the output counts as one that loses its pixels, and the scene is kept in a
  // texture instead.
  keepsPixels_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  // SDL now holds a raw pointer to this object, so it must stay at its address until the
  // destructor removes the watch.
  SDL_AddEventWatch(&Renderer::watchEvents, this);
}

// SDL calls this as events enter its queue, so the loss is noticed without the event loop passing
// anything on. It just marks the scene invalid, and the next draw() does the work. SDL ignores the
// value an event watch returns.
int Renderer::watchEvents(void* self, SDL_Event* event) {
  auto& renderer = *static_cast<Renderer*>(self);
  bool lost = event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET;
  if (event->type == SDL_WINDOWEVENT) {
    // A resized or uncovered window may come back with a new, empty surface.
    SDL_Window* window = SDL_RenderGetWindow(renderer.sdl_);
    const Uint8 what = event->window.event;
    // Events of other windows are ignored. A renderer without a window, as when drawing in memory,
    // has none to match.
    lost = window != nullptr && event->window.windowID == SDL_GetWindowID(window) &&
           (what == SDL_WINDOWEVENT_SIZE_CHANGED || what == SDL_WINDOWEVENT_RESIZED ||
            what == SDL_WINDOWEVENT_EXPOSED || what == SDL_WINDOWEVENT_SHOWN || what == SDL_WINDOWEVENT_RESTORED);
  }
  if (lost) renderer.redrawAll();
  return 0;
}

// Rectangles that do not meet give a width or height of 0, which empty() reports.
Renderer::PixelRect Renderer::PixelRect::intersect(const PixelRect& o) const {
  const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  const int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

Renderer::PixelRect Renderer::PixelRect::unite(const PixelRect& o) const {
  // An empty side is left out rather than joined, so findChanges can start from a default
  // rectangle without pulling the corner at 0, 0 into the result.
  if (empty()) return o;
  if (o.empty()) return *this;
  const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
  const int x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Renderer::PixelRect::contains(const PixelRect& o) const {
  return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
}

// Compares just the coordinates the kind uses. `bounds` needs no check, since record() derives it
// from the fields compared here.
bool Renderer::DrawOp::same(const DrawOp& o) const {
  if (kind != o.kind || r != o.r || g != o.g || b != o.b || a != o.a || textureId != o.textureId || !(clip == o.clip))
    return false;
  switch (kind) {
    case Kind::Fill:
    case Kind::Copy:
      return x == o.x && y == o.y && w == o.w && h == o.h;
    case Kind::ExactCopy:
      return exact == o.exact;
    case Kind::Geometry:
      return std::equal(std::begin(corners), std::end(corners), std::begin(o.corners));
  }
  return false;
}

Renderer::~Renderer() {
  // The watch goes first, so no event can reach the object while it is being taken apart.
  SDL_DelEventWatch(&Renderer::watchEvents, this);
  if (scene_ != nullptr) SDL_DestroyTexture(scene_);
  for (auto& [path, set] : pictures_)
    for (auto& [width, pic] : set.sizes) SDL_DestroyTexture(pic.texture);
  for (auto& [label, text] : texts_) SDL_DestroyTexture(text.picture.texture);
  for (auto& [size, f] : fonts_) TTF_CloseFont(f);
}

// Runs before recording, so no DrawOp of the new frame can hold a texture destroyed here. The
// previous frame's calls still hold such pointers, but they are compared by id and not replayed.
void Renderer::beginScreen(const runtime::Screen* screen) {
  const ScreenIdentity now = ScreenIdentity::of(screen);
  if (now == drawn_) return;
  // Labels and animations belong to the screen that ended: their addresses may come back.
  for (auto& [label, text] : texts_) SDL_DestroyTexture(text.picture.texture);
  // Keeping an entry could show the old screen's text on a new label that was allocated at the
  // same address with the same revision and size.
  texts_.clear();
  clipTime_.clear();
  drawn_ = now;
  sceneValid_ = false;
}

void Renderer::draw(runtime::Screen* screen, platform::Ticks now) {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(sdl_, &width, &height);
  const Vec2 units = screen != nullptr ? screen->runtime().shape().canvas : kCanvasSize;
  // canvas_ still holds the previous frame's size here. A new shape moves the letterbox, so the
  // kept pixels no longer line up.
  if (!(units == Vec2{canvas_.x1, canvas_.y1})) sceneValid_ = false;
  canvas_ = Rect{0, 0, units.x, units.y};
  viewport_ = Viewport::letterbox(width, height, units);
  beginScreen(screen);
  // The first frame, and a clock that stands still or runs backwards, give 0, so clips never step
  // back because of it.
  const double dt = haveLastNow_ && now > lastNow_ ? platform::secondsFromTicks(now - lastNow_) : 0.0;
  lastNow_ = now;
  haveLastNow_ = true;
  holdStill_ = screen != nullptr && screen->runtime().motion().reduced();

  // Record what the scene draws, element by element.
  ops_.clear();
  drawnTexts_.clear();
  itemOps_.clear();
  drawnElements_.clear();
  recording_ = &ops_;
  resetClip();
  if (screen != nullptr) {
    for (const DrawItem& item : walk_.walk(screen->root())) {
      // Marks where this item's calls begin. An item that draws nothing still gets an entry with
      // an empty range, which keeps the indices in step with drawnElements_.
      itemOps_.push_back(static_cast<std::uint32_t>(ops_.size()));
      drawnElements_.push_back(item.element);
      drawItem(item, dt);
    }
  } else {
    walk_.clear();
  }
  if (!ring_.empty()) {
    // Over everything, as one more item of the scene, so it is drawn and cleared like one.
    itemOps_.push_back(static_cast<std::uint32_t>(ops_.size()));
    // Null stands for the ring. Showing or hiding it changes the element list and so redraws
    // everything; moving it redraws just where it was and where it is now.
    drawnElements_.push_back(nullptr);
    resetClip();
    for (const runtime::RingBar& bar : runtime::focusRingBars(ring_)) {
      DrawOp op;
      op.kind = DrawOp::Kind::Fill;
      op.r = channel(bar.color[0]);
      op.g = channel(bar.color[1]);
      op.b = channel(bar.color[2]);
      op.a = 255;
      const Vec2 topLeft = viewport_.toPixels({bar.rect.x0, bar.rect.y1});
      const Vec2 bottomRight = viewport_.toPixels({bar.rect.x1, bar.rect.y0});
      op.x = topLeft.x;
      op.y = topLeft.y;
      op.w = bottomRight.x - topLeft.x;
      op.h = bottomRight.y - topLeft.y;
      record(op);
    }
  }
  // A closing entry: item i owns the calls from itemOps_[i] up to itemOps_[i + 1], and the last
  // item needs an end as well.
  itemOps_.push_back(static_cast<std::uint32_t>(ops_.size()));
  recording_ = nullptr;

  // SDL's clip may have been changed between frames, so the cached copy cannot be relied on until
  // it is set again.
  sdlClipKnown_ = false;
  if (drawScene(width, height)) {
    if (!keepsPixels_) {
      // The copy must cover the whole output, letterbox bars included, so the clip left by the
      // last replayed call is lifted first.
      SDL_RenderSetClipRect(sdl_, nullptr);
      SDL_RenderCopy(sdl_, scene_, nullptr, nullptr);
    }
  } else {
    // No texture to keep the scene in: all of it, straight to the output.
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    for (const DrawOp& op : ops_) replay(op, op.clip);
    redrawnPixels_ = std::int64_t{width} * height;
  }
  // This frame becomes the one to compare with. Swapping also hands the older vectors' memory back
  // for the next recording.
  std::swap(ops_, lastOps_);
  std::swap(itemOps_, lastItemOps_);
  std::swap(drawnElements_, lastElements_);
  SDL_RenderSetClipRect(sdl_, nullptr);
  sdlClipKnown_ = false;
}

// Chooses where the scene is kept, then redraws all of it or the changed rectangles. On true the
// scene is complete and the output is the render target again; on false nothing was kept, and
// draw() paints straight to the output.
bool Renderer::drawScene(int width, int height) {
  if (keepsPixels_) {
    // The output is the kept scene.
    if (sceneWidth_ != width || sceneHeight_ != height) sceneValid_ = false;
    sceneWidth_ = width;
    sceneHeight_ = height;
  } else if (sceneUnsupportedLogged_) {
    // After one failure to make the texture this flag skips later attempts, so the error is logged
    // once and each frame takes the direct path.
    return false;
  } else if (scene_ == nullptr || sceneWidth_ != width || sceneHeight_ != height) {
    if (scene_ != nullptr) SDL_DestroyTexture(scene_);
    scene_ = nullptr;
    sceneValid_ = false;
    // An output without area is not treated as unsupported: scene_ stays null, and the next frame
    // tries again with its own size.
    if (width < 1 || height < 1) return false;
    if (SDL_RenderTargetSupported(sdl_) == SDL_TRUE)
      scene_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (scene_ == nullptr) {
      log_.error(std::string("No texture to keep the scene in; every frame draws all of it: ") + SDL_GetError());
      sceneUnsupportedLogged_ = true;
      return false;
    }
    // The scene replaces the output when copied. Blending it would mix it with whatever the back
    // buffer held.
    SDL_SetTextureBlendMode(scene_, SDL_BLENDMODE_NONE);
    sceneWidth_ = width;
    sceneHeight_ = height;
  }
  if (!keepsPixels_ && SDL_SetRenderTarget(sdl_, scene_) != 0) {
    sceneValid_ = false;
    return false;
  }
  // Changing the render target changes SDL's clip with it.
  sdlClipKnown_ = false;
  const std::int64_t total = std::int64_t{width} * height;
  // findChanges compares item by item at the same index, which makes sense only while both frames
  // list the same elements in the same order.
  bool full = !sceneValid_ || drawnElements_ != lastElements_;
  if (!full) {
    findChanges();
    std::int64_t area = 0;
    // The rectangles do not overlap, so the sum counts each pixel once. On a 1000 x 500 output,
    // more than 300000 changed pixels lead to a full redraw.
    for (const PixelRect& d : dirty_) area += d.area();
    full = static_cast<double>(area) > kFullRedrawShare * static_cast<double>(total);
    redrawnPixels_ = area;
  }
  if (full) {
    SDL_RenderSetClipRect(sdl_, nullptr);
    sdlClipKnown_ = false;
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    for (const DrawOp& op : ops_) replay(op, op.clip);
    redrawnPixels_ = total;
  } else {
    for (const PixelRect& d : dirty_) {
      // The default kind is Fill and the default colour black, so with full alpha this wipes the
      // rectangle like SDL_RenderClear, which would ignore the clip.
      DrawOp clear;
      clear.a = 255;
      clear.x = static_cast<float>(d.x);
      clear.y = static_cast<float>(d.y);
      clear.w = static_cast<float>(d.w);
      clear.h = static_cast<float>(d.h);
      replay(clear, d);
      for (const DrawOp& op : ops_) {
        // `bounds` lies within the call's clip, so when it meets the rectangle the narrowed clip
        // is not empty either. Calls replay in recorded order, which keeps the stacking right.
        if (!op.bounds.intersect(d).empty()) replay(op, op.clip.intersect(d));
      }
    }
  }
  if (!keepsPixels_) SDL_SetRenderTarget(sdl_, nullptr);
  sdlClipKnown_ = false;
  sceneValid_ = true;
  return true;
}

// Fills dirty_ with separate rectangles covering each difference between the two recordings. Needs
// equal item counts in both, which drawScene checks beforehand.
void Renderer::findChanges() {
  dirty_.clear();
  for (std::size_t i = 0; i + 1 < itemOps_.size(); ++i) {
    const std::uint32_t begin = itemOps_[i], end = itemOps_[i + 1];
    const std::uint32_t lastBegin = lastItemOps_[i], lastEnd = lastItemOps_[i + 1];
    bool same = end - begin == lastEnd - lastBegin;
    // A differing call count already means a change, so `same` starts false and the calls are not
    // compared.
    for (std::uint32_t k = 0; same && k < end - begin; ++k) same = ops_[begin + k].same(lastOps_[lastBegin + k]);
    if (same) continue;
    // Where it was and where it is now.
    PixelRect changed;
    for (std::uint32_t k = begin; k < end; ++k) changed = changed.unite(ops_[k].bounds);
    for (std::uint32_t k = lastBegin; k < lastEnd; ++k) changed = changed.unite(lastOps_[k].bounds);
    addDirty(changed);
  }
  // A call that must be drawn whole makes the rectangle it touches take all of it; that may
  // reach further calls, so repeat until nothing grows.
  for (int pass = 0; pass < 16; ++pass) {
    bool grown = false;
    for (const DrawOp& op : ops_) {
      if (!op.whole() || op.bounds.empty()) continue;
      for (const PixelRect& d : dirty_) {
        // A rectangle that merely cuts into such a call would resample part of it under a new clip
        // and could leave a seam at the edge.
        if (!d.intersect(op.bounds).empty() && !d.contains(op.bounds)) {
          addDirty(op.bounds);
          grown = true;
          // addDirty has rearranged dirty_, which invalidates this loop's iterators, so the loop
          // must be left at once.
          break;
        }
      }
    }
    if (!grown) return;
  }
  // Still growing after 16 passes: take the whole output. Its area exceeds the share limit, so
  // drawScene redraws everything.
  dirty_.assign(1, PixelRect{0, 0, sceneWidth_, sceneHeight_});
}

void Renderer::addDirty(const PixelRect& added) {
  // Pixels outside the output cannot be drawn, and counting them would inflate the area.
  PixelRect r = added.intersect({0, 0, sceneWidth_, sceneHeight_});
  if (r.empty()) return;
  // Overlapping rectangles become one, so no pixel is drawn twice.
  for (std::size_t k = 0; k < dirty_.size();) {
    if (!dirty_[k].intersect(r).empty()) {
      // Two 10 x 10 rectangles at (0, 0) and (5, 5) join into one of 15 x 15 at (0, 0). The larger
      // one may now meet rectangles already passed over, so the search restarts.
      r = r.unite(dirty_[k]);
      dirty_[k] = dirty_.back();
      dirty_.pop_back();
      k = 0;
    } else {
      ++k;
    }
  }
  if (dirty_.size() < kMaxDirty) {
    dirty_.push_back(r);
    return;
  }
  // Too many: join the new one to the rectangle that grows least by it.
  std::size_t best = 0;
  std::int64_t bestGrowth = -1;
  for (std::size_t k = 0; k < dirty_.size(); ++k) {
    // Growth is the extra area a join would redraw: a 10 x 10 rectangle at x 0 joined with another
    // at x 20 spans 30 x 10, a growth of 200.
    const std::int64_t growth = dirty_[k].unite(r).area() - dirty_[k].area();
    if (bestGrowth < 0 || growth < bestGrowth) {
      best = k;
      bestGrowth = growth;
    }
  }
  const PixelRect joined = dirty_[best].unite(r);
  dirty_[best] = dirty_.back();
  dirty_.pop_back();
  // The joined rectangle may overlap others, so it goes through the same merging. One slot was
  // freed just before, so this call cannot run out of room again.
  addDirty(joined);
}

void Renderer::setSdlClip(const PixelRect& clip) {
  // Skips setting the same clip twice. Code that sets SDL's clip or render target directly must
  // clear sdlClipKnown_, or a needed change would be skipped here.
  if (sdlClipKnown_ && clip == sdlClip_) return;
  const SDL_Rect r{clip.x, clip.y, clip.w, clip.h};
  SDL_RenderSetClipRect(sdl_, &r);
  sdlClip_ = clip;
  sdlClipKnown_ = true;
}

// Works only while draw() has recording_ set. The bounds must never be too small: a pixel touched
// outside them would not be cleared when the call moves or disappears.
void Renderer::record(DrawOp& op) {
  op.clip = clip_;
  PixelRect reach;
  switch (op.kind) {
    case DrawOp::Kind::Fill:
    case DrawOp::Kind::Copy: {
      // Renderers round the rectangle their own way (and fill at least one pixel): a pixel
      // of margin on every side covers all of them.
      const int x0 = floorPixel(std::min(op.x, op.x + op.w)) - 1, y0 = floorPixel(std::min(op.y, op.y + op.h)) - 1;
      const int x1 = ceilPixel(std::max(op.x, op.x + op.w)) + 1, y1 = ceilPixel(std::max(op.y, op.y + op.h)) + 1;
      reach = {x0, y0, x1 - x0, y1 - y0};
      break;
    }
    case DrawOp::Kind::ExactCopy:
      // Whole pixels and no scaling, so no margin is needed.
      reach = op.exact;
      break;
    case DrawOp::Kind::Geometry: {
      float x0 = op.corners[0].x, y0 = op.corners[0].y, x1 = x0, y1 = y0;
      for (const Vertex& v : op.corners) {
        x0 = std::min(x0, v.x);
        y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x);
        y1 = std::max(y1, v.y);
      }
      const int px0 = floorPixel(x0) - 1, py0 = floorPixel(y0) - 1;
      reach = {px0, py0, ceilPixel(x1) + 1 - px0, ceilPixel(y1) + 1 - py0};
      break;
    }
  }
  // NaN coordinates: the whole clip.
  const bool finite = std::isfinite(op.x) && std::isfinite(op.y) && std::isfinite(op.w) && std::isfinite(op.h) &&
                      std::all_of(std::begin(op.corners), std::end(op.corners),
                                  [](const Vertex& v) { return std::isfinite(v.x) && std::isfinite(v.y); });
  op.bounds = finite ? reach.intersect(op.clip) : op.clip;
  recording_->push_back(op);
}

void Renderer::replay(const DrawOp& op, const PixelRect& clip) {
  setSdlClip(clip);
  switch (op.kind) {
    case DrawOp::Kind::Fill: {
      // An opaque fill needs no blending: the software renderer then fills whole rows at once.
      SDL_SetRenderDrawBlendMode(sdl_, op.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(sdl_, op.r, op.g, op.b, op.a);
      const SDL_FRect dst{op.x, op.y, op.w, op.h};
      SDL_RenderFillRectF(sdl_, &dst);
      return;
    }
    case DrawOp::Kind::Copy: {
      // The colour and alpha mods stay with the texture, and one texture can serve several
      // elements with different tints, so both are set before each copy.
      SDL_SetTextureColorMod(op.texture, op.r, op.g, op.b);
      SDL_SetTextureAlphaMod(op.texture, op.a);
      const SDL_FRect dst{op.x, op.y, op.w, op.h};
      SDL_RenderCopyF(sdl_, op.texture, nullptr, &dst);
      return;
    }
    case DrawOp::Kind::ExactCopy: {
      SDL_SetTextureColorMod(op.texture, op.r, op.g, op.b);
      SDL_SetTextureAlphaMod(op.texture, op.a);
      const SDL_Rect dst{op.exact.x, op.exact.y, op.exact.w, op.exact.h};
      SDL_RenderCopy(sdl_, op.texture, nullptr, &dst);
      return;
    }
    case DrawOp::Kind::Geometry: {
      // Local y grows up, texture rows grow down.
      static constexpr SDL_FPoint kUv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      // Two triangles sharing the diagonal from corner 0 to corner 2. The corners must come in the
      // order drawQuad records them, matching kUv.
      static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
      const SDL_Color c{op.r, op.g, op.b, op.a};
      SDL_Vertex vertices[4];
      for (int i = 0; i < 4; ++i) vertices[i] = SDL_Vertex{{op.corners[i].x, op.corners[i].y}, c, kUv[i]};
      if (op.texture != nullptr) {  // the vertices carry the colour; a mod left by a copy must not
        SDL_SetTextureColorMod(op.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(op.texture, 255);
      } else {
        // An opaque fill leaves blending off, which would make a translucent shape overwrite what
        // lies below it.
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
      }
      SDL_RenderGeometry(sdl_, op.texture, vertices, 4, kIndices, 6);
      return;
    }
  }
}

// The canvas in pixels, without the letterbox bars, so the calls recorded next cannot spill onto
// them.
void Renderer::resetClip() {
  const SDL_Rect canvas = pixelRect(viewport_, canvas_);
  clip_ = {canvas.x, canvas.y, canvas.w, canvas.h};
}

void Renderer::applyClip(const DrawItem& item) {
  // Most neighbours share their clip; the clip is set again only where it changes.
  const SDL_Rect r = pixelRect(viewport_, item.clipped ? item.clip.intersect(canvas_) : canvas_);
  clip_ = {r.x, r.y, r.w, r.h};
}

// Draws an element's picture, clip or plain colour first and its label on top. A disabled image
// hides the clip as well, but not the label.
void Renderer::drawItem(const DrawItem& item, double dt) {
  runtime::Element& element = *item.element;
  runtime::Image* image = element.image();
  runtime::Animation* animation = element.animation();
  runtime::Label* label = element.label();
  if (image == nullptr && animation == nullptr && label == nullptr) return;

  const Rect local = localRect(element);
  // An empty rectangle is not skipped, because a label without a size still draws its text around
  // the centre.
  if (!local.empty()) {
    // Nothing of it can show: skip the work (rows scrolled out of a list, mostly).
    const Rect bounds = boundsOf(item.world, local);
    const Rect visible = item.clipped ? item.clip.intersect(canvas_) : canvas_;
    // A clip on a skipped element does not advance, since its time moves in drawClip.
    if (bounds.intersect(visible).empty()) return;
  }
  applyClip(item);

  const Clip* clip = nullptr;
  if (animation != nullptr && !animation->clip().empty())
    clip = clips_.find(animation->clip(), animation->index());
  if (image != nullptr && image->enabled()) {
    const runtime::Color color = image->color();
    // The picture stands in while the animation is disabled or has no clip. Otherwise the clip is
    // drawn, tinted by the image. A plain colour is used only when there is no animation at all.
    const bool stillPicture = !image->picture().empty() && (animation == nullptr || !animation->enabled() || clip == nullptr);
    if (stillPicture) {
      const float pixelWidth = length(item.world.a, item.world.b) * local.width() * viewport_.scale;
      const float pixelHeight = length(item.world.c, item.world.d) * local.height() * viewport_.scale;
      if (const Picture* pic = picture(image->picture(), pixelWidth, pixelHeight))
        drawQuad(pic, item.world, local, color);
    } else if (clip != nullptr) {
      drawClip(item, *animation, *clip, color, dt);
    } else if (animation == nullptr && color[3] > 0) {
      drawQuad(nullptr, item.world, local, color);
    }
  } else if (image == nullptr && clip != nullptr) {
    drawClip(item, *animation, *clip, runtime::kWhite, dt);
  }
  if (label != nullptr) drawLabel(item, *label);
}

void Renderer::drawClip(const DrawItem& item, runtime::Animation& animation, const Clip& clip,
                        const runtime::Color& tint, double dt) {
  // A first use starts at 0. While the animation is disabled the time is kept, so it goes on from
  // the same point.
  double& time = clipTime_[&animation];
  // Reduced motion: every clip holds its first frame.
  if (holdStill_) time = 0;
  else if (animation.enabled()) time += dt * animation.speed();
  const Rect local = localRect(*item.element);
  const Vec2 centre = local.centre();
  for (const ClipLayer& layer : clip.layers) {
    const std::string& path = layer.pictureAt(time);
    if (path.empty()) continue;
    // Read from right to left: the layer is scaled and turned about the origin, moved to the
    // element's centre, then placed in the world. That is why `around` is centred on 0, 0.
    const Affine placed = item.world * Affine::translate(centre.x, centre.y) *
                          Affine::rotateScale(layer.angleAt(time), layer.scale, layer.scale);
    const Rect around{-local.width() / 2, -local.height() / 2, local.width() / 2, local.height() / 2};
    const float pixelWidth = length(placed.a, placed.b) * around.width() * viewport_.scale;
    const float pixelHeight = length(placed.c, placed.d) * around.height() * viewport_.scale;
    if (const Picture* pic = picture(path, pixelWidth, pixelHeight)) drawQuad(pic, placed, around, tint);
  }
}

void Renderer::drawLabel(const DrawItem& item, const runtime::Label& label) {
  if (label.text().empty() || label.color()[3] <= 0) return;
  const float unitsX = length(item.world.a, item.world.b) * viewport_.scale;  // pixels per local unit
  const float unitsY = length(item.world.c, item.world.d) * viewport_.scale;
  // The height sets the type size: a font size of 40 at 0.5 pixels per unit gives 20 pixels.
  const int pixelSize = static_cast<int>(std::lround(label.fontSize() * unitsY));
  if (pixelSize < 2 || unitsX <= 0 || pixelSize > 2000) return;
  const Rect local = localRect(*item.element);
  // Words wrap within the rectangle; text that still does not fit (a long number, a long
  // sentence) is drawn smaller until it does, never cut.
  const bool words = label.text().find_first_of(" \n") != std::string::npos;
  const int wrap = words && local.width() > 0 ? static_cast<int>(local.width() * unitsX) : 0;

  Text& text = texts_[&label];
  // Colour is not part of the test: the texture is white and tinted when drawn, so a colour change
  // makes no new one.
  if (text.revision != label.revision() || text.pixelSize != pixelSize || text.wrap != wrap) {
    SDL_DestroyTexture(text.picture.texture);
    const int maxWidth = local.width() > 0 ? static_cast<int>(std::floor(local.width() * unitsX)) : 0;
    const int maxHeight = local.height() > 0 ? static_cast<int>(std::floor(local.height() * unitsY)) : 0;
    text.picture = fittedText(label.text(), pixelSize, wrap, maxWidth, maxHeight, label.align());
    text.revision = label.revision();
    // This is the size asked for, not the smaller one fittedText may have settled on. Storing the
    // fitted size would make shrunk text miss the cache and be rendered again each frame.
    text.pixelSize = pixelSize;
    text.wrap = wrap;
  }
  // The failed result keeps its key, so it is not tried again until the text, size or wrap
  // changes.
  if (text.picture.texture == nullptr) return;
  // Back to local units, so that the mapping in drawQuad returns the texture's own pixel size and
  // the copy needs no scaling: 200 pixels at 0.5 per unit is 400 units.
  const float w = static_cast<float>(text.picture.width) / unitsX;
  const float h = static_cast<float>(text.picture.height) / unitsY;
  float x0 = local.centre().x - w / 2;
  // Without a width there is no edge to align to, and the text stays centred.
  if (local.width() > 0 && label.align() == "left") x0 = local.x0;
  if (local.width() > 0 && label.align() == "right") x0 = local.x1 - w;
  const float y0 = local.centre().y - h / 2;
  const Rect drawn{x0, y0, x0 + w, y0 + h};
  drawnTexts_.push_back({item.element, boundsOf(item.world, drawn), boundsOf(item.world, local)});
  drawQuad(&text.picture, item.world, drawn, label.color());
}

Renderer::Picture Renderer::fittedText(std::string_view text, int pixelSize, int wrap, int maxWidth, int maxHeight,
                                       std::string_view align) {
  // The smallest size tried: below it text is unreadable anyway.
  constexpr int kSmallest = 6;
  int size = pixelSize;
  if (wrap == 0 && maxWidth > 0) {
    // One line: measure first, so only the fitting size is rendered.
    const std::string owned(text);
    for (int attempt = 0; attempt < 8 && size > kSmallest; ++attempt) {
      TTF_Font* f = font(size);
      int w = 0;
      int h = 0;
      if (f == nullptr || TTF_SizeUTF8(f, owned.c_str(), &w, &h) != 0 || w <= maxWidth) break;
      // Scales by the measured excess: size 40 measuring 300 pixels for a limit of 200 gives 26.
      // Taking at least 1 off guarantees progress when rounding would leave the size as it was.
      const int scaled = static_cast<int>(std::floor(static_cast<double>(size) * maxWidth / w));
      size = std::max(kSmallest, std::min(size - 1, scaled));
    }
    return textTexture(text, size, 0, align);
  }
  Picture pic = textTexture(text, size, wrap, align);
  // Wrapped: too many lines for the rectangle's height, or a word too long for a line.
  while (pic.texture != nullptr && size > kSmallest &&
         ((maxHeight > 0 && pic.height > maxHeight) || (maxWidth > 0 && pic.width > maxWidth))) {
    SDL_DestroyTexture(pic.texture);
    // Shrinks by about a twelfth, at least 1: 48, 44, 41, 38. Each attempt renders the text,
    // because its line breaks change with the size.
    size = std::max(kSmallest, size - std::max(1, size / 12));
    pic = textTexture(text, size, wrap, align);
  }
  return pic;
}

// Copies the texture and its id at once, so the Picture pointer need not outlive the call.
void Renderer::drawQuad(const Picture* picture, const Affine& world, const Rect& local,
                        const runtime::Color& color) {
  if (color[3] <= 0) return;
  DrawOp op;
  op.r = channel(color[0]);
  op.g = channel(color[1]);
  op.b = channel(color[2]);
  op.a = channel(color[3]);
  if (picture != nullptr) {
    op.texture = picture->texture;
    op.textureId = picture->id;
  }
  if (world.b == 0 && world.c == 0 && world.a > 0 && world.d > 0) {
    // Upright and unmirrored, as nearly everything is: the renderers' rectangle paths are
    // far quicker than triangles, the software one above all.
    const Vec2 topLeft = viewport_.toPixels(world.apply({local.x0, local.y1}));
    const Vec2 bottomRight = viewport_.toPixels(world.apply({local.x1, local.y0}));
    op.x = topLeft.x;
    op.y = topLeft.y;
    op.w = bottomRight.x - topLeft.x;
    op.h = bottomRight.y - topLeft.y;
    if (picture == nullptr) {
      op.kind = DrawOp::Kind::Fill;
    } else if (std::abs(op.w - static_cast<float>(picture->width)) < 1 &&
               std::abs(op.h - static_cast<float>(picture->height)) < 1) {
      // A texture made for this size lands on whole pixels: an unscaled copy, no resampling.
      op.kind = DrawOp::Kind::ExactCopy;
      // The position is rounded and the texture keeps its own size, so one 100 pixels wide meant
      // for 99.6 is drawn at exactly 100.
      op.exact = {static_cast<int>(std::lround(op.x)), static_cast<int>(std::lround(op.y)), picture->width,
                  picture->height};
    } else {
      op.kind = DrawOp::Kind::Copy;
    }
    record(op);
    return;
  }
  op.kind = DrawOp::Kind::Geometry;
  // Anticlockwise from the bottom left in local space, the order the texture coordinates in
  // replay() expect.
  const Vec2 corners[4] = {{local.x0, local.y0}, {local.x1, local.y0}, {local.x1, local.y1}, {local.x0, local.y1}};
  for (int i = 0; i < 4; ++i) {
    const Vec2 p = viewport_.toPixels(world.apply(corners[i]));
    op.corners[i] = {p.x, p.y};
  }
  record(op);
}

// Takes ownership of the surface and frees it whether or not the texture can be made. A null
// surface gives an empty Picture, so callers can pass a loader's result straight in.
Renderer::Picture Renderer::upload(SDL_Surface* surface) {
  Picture pic;
  if (surface == nullptr) return pic;
  pic.texture = SDL_CreateTextureFromSurface(sdl_, surface);
  pic.width = surface->w;
  pic.height = surface->h;
  SDL_FreeSurface(surface);
  if (pic.texture == nullptr) {
    log_.error(std::string("Cannot make a texture: ") + SDL_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(pic.texture, SDL_BLENDMODE_BLEND);
  // Ids start at 1, which leaves 0 to mean a plain colour in a DrawOp.
  pic.id = ++texturesMade_;
  return pic;
}

// Loads a picture's file on first use. The entry goes into the map before loading, so a failure is
// remembered and logged once. Pointers to entries stay good, since a std::map does not move its
// nodes.
Renderer::PictureSet* Renderer::pictureSet(const std::string& path) {
  auto found = pictures_.find(path);
  if (found != pictures_.end()) return found->second.failed ? nullptr : &found->second;
  PictureSet& set = pictures_[path];
  const fs::path file = resources_.pictureFile(path);
  auto fail = [&](const std::string& why) -> PictureSet* {
    log_.error("Picture '" + path + "': " + why);
    set.failed = true;
    return nullptr;
  };
  if (file.empty()) return fail("no file");
  if (file.extension() == ".svg") {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // The limit is 64 MiB; the file is read into memory whole and kept there for rasterising at
    // other sizes.
    if (ec || size == 0 || size > (64u << 20)) return fail("cannot be read");
    set.svg.resize(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    if (!in.read(set.svg.data(), static_cast<std::streamsize>(size))) return fail("cannot be read");
    if (std::string_view(set.svg.data(), set.svg.size()).find("<svg") == std::string_view::npos)
      return fail("not an SVG file");
    // Rasterised once at its own size just to learn its proportions; picture() makes the textures
    // that are drawn.
    SDL_Surface* natural = rasteriseSvg(set.svg, 0);
    if (natural == nullptr || natural->w <= 0 || natural->h <= 0) {
      if (natural != nullptr) SDL_FreeSurface(natural);
      return fail(std::string("not a usable SVG: ") + IMG_GetError());
    }
    set.naturalWidth = static_cast<float>(natural->w);
    set.naturalHeight = static_cast<float>(natural->h);
    SDL_FreeSurface(natural);
  } else {
    Picture pic = upload(IMG_Load(file.string().c_str()));
    if (pic.texture == nullptr) return fail(std::string("not a usable PNG: ") + IMG_GetError());
    set.naturalWidth = static_cast<float>(pic.width);
    set.naturalHeight = static_cast<float>(pic.height);
    // The single size there will be. `svg` stays empty, which tells picture() to return this
    // texture at whatever size is asked for.
    set.sizes.emplace_back(pic.width, pic);
  }
  return &set;
}

// The result points into a vector that may grow on the next call for the same path, so it must be
// used before then.
const Renderer::Picture* Renderer::picture(const std::string& path, float pixelWidth, float pixelHeight) {
  PictureSet* set = pictureSet(path);
  if (set == nullptr) return nullptr;
  if (set->svg.empty()) return set->sizes.empty() ? nullptr : &set->sizes.front().second;

  // The larger ratio makes the raster cover both directions: a 100 x 50 picture drawn at 200 x 150
  // needs 3, a width of 300.
  const float scale = std::max(pixelWidth / set->naturalWidth, pixelHeight / set->naturalHeight);
  // The exact size while a picture keeps a few sizes (copies without resampling are much
  // cheaper); one whose size keeps changing gets stepped sizes.
  const float exact = std::round(set->naturalWidth * scale);
  // The first three sizes are exact. From then on sizes are stepped, 300 becoming 320, until there
  // are six.
  int width = set->sizes.size() < kMaxPictureSizes / 2 ? static_cast<int>(std::clamp(exact, 1.0f, float(kMaxPicturePixels)))
                                                       : quantisedPixels(exact);
  // A texture of the exact width wins over the stepped size, so a picture back at an earlier size
  // still copies without resampling.
  for (auto& [w, pic] : set->sizes)
    if (std::abs(static_cast<float>(w) - exact) < 0.5f) width = w;
  for (auto& [w, pic] : set->sizes)
    if (w == width) return &pic;
  if (set->sizes.size() >= kMaxPictureSizes) {
    // Stretch the closest size rather than keep rasterising.
    auto best = std::min_element(set->sizes.begin(), set->sizes.end(), [&](const auto& x, const auto& y) {
      return std::abs(x.first - width) < std::abs(y.first - width);
    });
    return &best->second;
  }
  SDL_Surface* surface = rasteriseSvg(set->svg, width);
  Picture pic = upload(surface);
  if (pic.texture == nullptr) return nullptr;
  set->sizes.emplace_back(width, pic);
  return &set->sizes.back().second;
}

// The returned font is valid only until the next call, which may close every cached font to make
// room.
TTF_Font* Renderer::font(int pixelSize) {
  auto found = fonts_.find(pixelSize);
  if (found != fonts_.end()) return found->second;
  if (fonts_.size() >= 48) {  // text that keeps changing size: start over rather than grow
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
  }
  TTF_Font* f = fontFile_.empty() ? nullptr : TTF_OpenFont(fontFile_.c_str(), pixelSize);
  if (f == nullptr && !fontMissingLogged_) {
    log_.error("Cannot open the font '" + fontFile_ + "': " + TTF_GetError());
    fontMissingLogged_ = true;
  }
  // A failure is stored as null too, so the same size is not opened again for each text.
  fonts_[pixelSize] = f;
  return f;
}

Renderer::Picture Renderer::textTexture(std::string_view text, int pixelSize, int wrap, std::string_view align) {
  TTF_Font* f = font(pixelSize);
  if (f == nullptr) return {};
  // The alignment is a setting of the font, which labels of the same pixel size share, so it is
  // set before each rendering.
  TTF_SetFontWrappedAlign(f, align == "left"    ? TTF_WRAPPED_ALIGN_LEFT
                             : align == "right" ? TTF_WRAPPED_ALIGN_RIGHT
                                                : TTF_WRAPPED_ALIGN_CENTER);
  // SDL_ttf reads up to a terminating zero, which a string_view need not have.
  const std::string owned(text);
  // Rendered white so that the colour mod can give it any tint later. With a wrap of 0, lines
  // break only at newlines.
  return upload(TTF_RenderUTF8_Blended_Wrapped(f, owned.c_str(), SDL_Color{255, 255, 255, 255},
                                               static_cast<Uint32>(std::max(wrap, 0))));
}

}  // namespace coinrig::frontend
