#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "GameHost.h"
#include "coinrig/frontend/Clips.h"
#include "coinrig/runtime/Input.h"

namespace coinrig::web {

// One call of the page's canvas, as the JavaScript renderer reads it straight out of the
// module's memory: every field four bytes, so one record is a run of 32-bit words.
struct DrawRecord {
  enum Kind : std::uint32_t { Fill = 1, Picture = 2, Text = 3 };
  std::uint32_t kind = Fill;
  float world[6] = {1, 0, 0, 1, 0, 0};  // local space to interface space (y up)
  float local[4] = {};                   // x0 y0 x1 y1 in local space
  float color[4] = {};                   // 0..1
  std::uint32_t clipped = 0;
  float clip[4] = {};                    // interface space
  std::uint32_t ref = 0;       // Picture: the path's number; Text: the label's number
  std::uint32_t revision = 0;  // Text: the label's revision, to know when to ask again
  float fontSize = 0;          // Text: interface units
  std::uint32_t align = 0;     // Text: 0 centre, 1 left, 2 right
  std::uint32_t wrap = 0;      // Text: wraps within the rectangle
};
static_assert(sizeof(DrawRecord) == 25 * 4);

// A sound to start: a one-shot play, or a loop that begins to hum. Loops that stop are
// told by number.
struct SoundRecord {
  std::uint32_t start = 1;  // 1 start, 0 stop
  std::uint32_t source = 0;
  std::uint32_t clip = 0;   // the clip's path number
  std::uint32_t loop = 0;
};

// The game in the page: the host, the pointer rules of the window, and per frame the draw
// list and the sound changes, kept in vectors that stop growing once the screen has been
// drawn.
class WebGame {
 public:
  explicit WebGame(const app::HostOptions& options);

  bool start(int screen);
  void stop();
  bool running() const { return host_.running(); }
  // Advances the game by `elapsed` (clamped as the window does) and records the frame.
  void frame(platform::Ticks elapsed);
  // 0 down, 1 move, 2 up, 3 wheel (`steps` notches), else cancel; interface units.
  void pointer(int kind, runtime::Vec2 point, float steps = 0);

  const std::vector<DrawRecord>& draws() const { return draws_; }
  const std::vector<SoundRecord>& sounds() const { return sounds_; }
  const std::string& path(std::uint32_t id) const { return paths_[id]; }
  const std::string& labelText(std::uint32_t id) const;
  // A command of the script contract's read set or a tap, as its JSON object.
  std::string run(const std::string& line);
  // Where a finger can touch the element (its hit area in interface units, x0 y0 x1 y1,
  // cut by its lists): 0 unknown, 1 not visible (hidden or scrolled out), 2 visible.
  int rect(const std::string& name, runtime::Rect& out);
  // The page's shape in CSS pixels, with its safe-area insets: the game is laid out for it.
  void viewport(float width, float height, runtime::Insets insets);
  runtime::Vec2 canvas() const { return host_.runtime().shape().canvas; }

  // Whether the statistics panel lists the keyboard's keys: only where there is likely one.
  void showKeys(bool shown);
  // An element that only the page has news for (a new version, whether the saves are kept):
  // shown or hidden, its label's text replaced unless `text` is empty. Kept, and given to
  // every later screen that has the element.
  void showPageElement(const std::string& name, const std::string& text, bool shown);

  // The saves of the frames since the last write: the page writes them in a task of its own
  // right after the frame (see DeferredSaveWriter). False without a deferring writer.
  bool savesPending() const { return deferredSaves_ != nullptr && deferredSaves_->writesPending(); }
  bool writeSaves() { return deferredSaves_ != nullptr && deferredSaves_->writePending(); }

  app::GameHost& host() { return host_; }
  std::uint32_t screenSerial() const { return screenSerial_; }

 private:
  void record(const runtime::DrawItem& item, double dt);
  void recordClip(const runtime::DrawItem& item, runtime::Animation& animation,
                  const frontend::Clip& clip, const runtime::Color& tint, double dt);
  void quad(std::uint32_t kind, const runtime::DrawItem& item, const runtime::Affine& world,
            const runtime::Rect& local, const runtime::Color& color);
  void sound(runtime::Screen* screen);
  void gatherSounds(runtime::Element& element);
  std::uint32_t pathId(const std::string& path);
  std::uint32_t labelId(const runtime::Label* label);

  app::GameHost host_;
  platform::DeferredSaveWriter* deferredSaves_;
  frontend::ClipLibrary clips_;
  runtime::SceneWalk walk_;
  runtime::InputDispatch input_;
  platform::Ticks gameTime_ = 0;
  platform::Ticks lastDrawn_ = 0;

  std::vector<DrawRecord> draws_;
  std::vector<SoundRecord> sounds_;
  std::vector<std::string> paths_;
  std::unordered_map<std::string, std::uint32_t> pathIds_;
  std::vector<const runtime::Label*> labels_;
  std::unordered_map<const runtime::Label*, std::uint32_t> labelIds_;
  std::unordered_map<const runtime::Animation*, double> clipTime_;
  struct Source {
    runtime::SoundSource* sound = nullptr;
    int plays = 0;
    bool humming = false;
  };
  std::vector<Source> sources_;
  runtime::ScreenIdentity drawnScreen_;
  std::uint32_t screenSerial_ = 0;
  std::uint32_t soundsFor_ = 0;
  bool keysShown_ = true;
  bool holdStill_ = false;  // reduced motion, read once a frame
  struct PageElement {
    std::string text;
    bool shown = false;
  };
  std::unordered_map<std::string, PageElement> pageElements_;
  void applyPageElement(const std::string& name, const PageElement& state);
};

}  // namespace coinrig::web
