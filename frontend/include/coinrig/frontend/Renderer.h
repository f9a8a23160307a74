#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "coinrig/frontend/Clips.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/Time.h"
#include "coinrig/runtime/Resources.h"
#include "coinrig/runtime/Scene.h"
#include "coinrig/runtime/Screen.h"
#include "coinrig/runtime/Viewport.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
union SDL_Event;
typedef struct _TTF_Font TTF_Font;

namespace coinrig::frontend {

// The draw list, its geometry and the letterbox live in the runtime, shared with the
// browser's renderer and the input dispatch.
using runtime::Affine;
using runtime::DrawItem;
using runtime::kCanvasSize;
using runtime::Rect;
using runtime::SceneWalk;
using runtime::ScreenIdentity;
using runtime::Vec2;
using runtime::Viewport;

// Draws a screen's element tree with SDL, letterboxed into the renderer's output. Pictures
// (SVG rasterised at the size they are drawn, PNG as they are) and text are made into
// textures once and kept; a frame that changes nothing creates no texture.
//
// The scene is kept drawn: in the software renderer's output, which keeps its pixels, else
// in a texture of the output's size. Each frame records what every element would draw and
// compares it with the frame before: only the rectangles where something changed are
// cleared and drawn again, with everything that overlaps them in the same order, so the
// pixels are those of a whole redraw. A changed set of shown elements, a new screen or a
// new output size draws everything.
class Renderer {
 public:
  // SDL_ttf and SDL_image must be initialised while the renderer lives.
  Renderer(SDL_Renderer* sdl, const runtime::Resources& resources, platform::Log& log);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // `now` is the game's time; animations advance by the time since the previous frame.
  void draw(runtime::Screen* screen, platform::Ticks now);
  const Viewport& viewport() const { return viewport_; }
  // The draw list of the last frame, in interface units: what the pointer hits.
  const std::vector<DrawItem>& drawList() const { return walk_.items(); }
  // Every text the last frame drew: where its pixels went and the label's rectangle, in
  // interface units.
  struct DrawnText {
    const runtime::Element* element = nullptr;
    Rect text;
    Rect label;
  };
  const std::vector<DrawnText>& drawnTexts() const { return drawnTexts_; }

  // The keyboard's focus ring around `control` (interface units) from the next frame on;
  // an empty rectangle draws none.
  void setFocusRing(const Rect& control) { ring_ = control; }

  // The next frame draws the whole scene again. SDL's events that may lose the kept pixels
  // (render targets or device reset, the window resized, shown or uncovered) do this too.
  void redrawAll() { sceneValid_ = false; }
  // Keeps the scene in a texture of its own even on an output that keeps its pixels: the
  // path a graphics card's renderer takes.
  void keepSceneInTexture() {
    keepsPixels_ = false;
    sceneValid_ = false;
  }

  // Pixels drawn again by the last frame's scene (the whole output when all of it was).
  std::int64_t redrawnPixels() const { return redrawnPixels_; }
  // How many textures were made since the start: a steady frame adds none.
  std::uint64_t texturesMade() const { return texturesMade_; }

 private:
  struct Picture {
    SDL_Texture* texture = nullptr;
    std::uint64_t id = 0;  // unique for the renderer's life, unlike the texture's address
    int width = 0;  // pixels
    int height = 0;
  };
  struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    PixelRect intersect(const PixelRect& o) const;
    PixelRect unite(const PixelRect& o) const;
    bool contains(const PixelRect& o) const;
    std::int64_t area() const { return empty() ? 0 : std::int64_t{w} * h; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
  };
  struct Vertex {
    float x = 0, y = 0;
    friend bool operator==(const Vertex&, const Vertex&) = default;
  };
  // One SDL call of a frame, with all that decides its pixels.
  struct DrawOp {
    enum class Kind : std::uint8_t { Fill, Copy, ExactCopy, Geometry };
    Kind kind = Kind::Fill;
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    SDL_Texture* texture = nullptr;  // not compared: `textureId` is
    std::uint64_t textureId = 0;
    float x = 0, y = 0, w = 0, h = 0;  // Fill and Copy: the target rectangle
    PixelRect exact;                   // ExactCopy
    Vertex corners[4];                 // Geometry
    PixelRect clip;
    PixelRect bounds;  // the pixels it may touch, within `clip`
    bool same(const DrawOp& o) const;
    // Scaled copies and triangles may sample differently under another clip: a redrawn
    // rectangle takes them whole.
    bool whole() const { return kind == Kind::Copy || kind == Kind::Geometry; }
  };
  struct PictureSet {
    std::vector<char> svg;  // the file, for SVG pictures; empty for PNG
    float naturalWidth = 0;
    float naturalHeight = 0;
    std::vector<std::pair<int, Picture>> sizes;  // by rasterised width
    bool failed = false;
  };
  struct Text {
    std::uint64_t revision = ~0ull;
    int pixelSize = 0;
    int wrap = 0;
    Picture picture;
  };

  static int watchEvents(void* self, SDL_Event* event);
  void beginScreen(const runtime::Screen* screen);
  void drawItem(const DrawItem& item, double dt);
  void drawClip(const DrawItem& item, runtime::Animation& animation, const Clip& clip,
                const runtime::Color& tint, double dt);
  void drawLabel(const DrawItem& item, const runtime::Label& label);
  // Records `picture` (null: a solid colour) over `local` mapped by `world`.
  void drawQuad(const Picture* picture, const Affine& world, const Rect& local,
                const runtime::Color& color);
  void record(DrawOp& op);
  void replay(const DrawOp& op, const PixelRect& clip);
  void setSdlClip(const PixelRect& clip);
  // Draws the recorded scene where it is kept; false when it cannot be kept.
  bool drawScene(int width, int height);
  void findChanges();
  void addDirty(const PixelRect& r);
  void applyClip(const DrawItem& item);
  void resetClip();
  const Picture* picture(const std::string& path, float pixelWidth, float pixelHeight);
  PictureSet* pictureSet(const std::string& path);
  Picture textTexture(std::string_view text, int pixelSize, int wrap, std::string_view align);
  // The text at `pixelSize`, or smaller until it fits `maxWidth` x `maxHeight` pixels (0: no
  // limit).
  Picture fittedText(std::string_view text, int pixelSize, int wrap, int maxWidth, int maxHeight,
                     std::string_view align);
  TTF_Font* font(int pixelSize);
  Picture upload(SDL_Surface* surface);

  SDL_Renderer* sdl_;
  const runtime::Resources& resources_;
  platform::Log& log_;
  ClipLibrary clips_;
  Viewport viewport_;
  Rect canvas_{0, 0, kCanvasSize.x, kCanvasSize.y};  // the visible area, interface units
  SceneWalk walk_;
  std::string fontFile_;
  bool fontMissingLogged_ = false;
  std::map<int, TTF_Font*> fonts_;
  std::map<std::string, PictureSet, std::less<>> pictures_;
  std::unordered_map<const runtime::Label*, Text> texts_;
  std::unordered_map<const runtime::Animation*, double> clipTime_;
  ScreenIdentity drawn_;
  platform::Ticks lastNow_ = 0;
  bool haveLastNow_ = false;
  bool holdStill_ = false;
  Rect ring_;  // reduced motion: clips hold their first frame
  std::uint64_t texturesMade_ = 0;
  PixelRect clip_;  // the clip the next recorded call gets

  // What this frame and the one before drew: calls, and per item where its calls begin.
  std::vector<DrawOp>* recording_ = nullptr;
  std::vector<DrawOp> ops_, lastOps_;
  std::vector<std::uint32_t> itemOps_, lastItemOps_;
  std::vector<const runtime::Element*> drawnElements_, lastElements_;
  std::vector<PixelRect> dirty_;
  std::vector<DrawnText> drawnTexts_;
  bool keepsPixels_ = false;      // the output holds last frame's pixels: the scene is kept there
  SDL_Texture* scene_ = nullptr;  // else the scene as last drawn
  int sceneWidth_ = 0, sceneHeight_ = 0;
  bool sceneValid_ = false;
  bool sceneUnsupportedLogged_ = false;
  PixelRect sdlClip_;
  bool sdlClipKnown_ = false;
  std::int64_t redrawnPixels_ = 0;
};

// The font file for text: COINRIG_FONT when set, else the DejaVu font the dependency script
// installs. Empty when none is found.
std::string findFontFile();

// Pixel sizes for rasterising pictures, rounded up in steps of an eighth of the power of two
// below, so a picture that grows smoothly is rasterised a few times, not every frame.
int quantisedPixels(float pixels);

}  // namespace coinrig::frontend
