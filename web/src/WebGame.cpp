/*
 * Runs the game inside a web page and turns each frame into two flat lists, one of draw records
 * and one of sound changes. frame() advances the game time, walks the element tree, lets record()
 * and its helpers append to the draw list, and ends with sound(), which compares the sources with
 * what it last saw. Pictures, clips and labels enter the lists as numbers from pathId() and
 * labelId(). On a new screen frame() raises a serial and drops the old screen's state, and sound()
 * compares that serial to renew its sources.
 */
#include "WebGame.h"

#include <algorithm>
#include <cmath>

#include "ScriptDriver.h"
#include "coinrig/platform/Clock.h"
#include "coinrig/runtime/Access.h"

namespace coinrig::web {

using runtime::Affine;
using runtime::DrawItem;
using runtime::Rect;

namespace {

// The window's longest step: a tab that comes back after a pause does not race.
constexpr platform::Ticks kMaxFrameStep = platform::kTicksPerSecond / 4;

float length(float x, float y) { return std::sqrt(x * x + y * y); }

std::uint32_t alignCode(const std::string& align) {
  if (align == "left") return 1;
  if (align == "right") return 2;
  return 0;
}

}  // namespace

// Members are initialised in the order the class declares them: host_ has to come first, since the
// library and the input are built from its runtime and log.
WebGame::WebGame(const app::HostOptions& options)
    : host_(options),
      deferredSaves_(host_.deferredSaves()),
      clips_(options.contentDir / "animations", host_.runtime().resources(), host_.log()),
      input_(host_.runtime()) {
  paths_.emplace_back();  // number 0: no picture
}

bool WebGame::start(int screen) {
  // The device's clock, read again at every start: time passed while the page was away.
  host_.clock().set(platform::SystemClock().localNow());
  try {
    host_.launch(screen);
    return true;
  } catch (const std::exception& e) {
    host_.log().error(std::string("Cannot start the game: ") + e.what());
    return false;
  }
}

void WebGame::stop() {
  input_.cancel();
  if (host_.running()) host_.quit();
}

// A path keeps its number for the life of this object, across screens. Number 0 is taken in the
// constructor, so the first path gets 1.
std::uint32_t WebGame::pathId(const std::string& path) {
  auto found = pathIds_.find(path);
  if (found != pathIds_.end()) return found->second;
  const auto id = static_cast<std::uint32_t>(paths_.size());
  paths_.push_back(path);
  pathIds_.emplace(path, id);
  return id;
}

// Labels are known by address, and a later screen's label could land on an old address; that is
// why frame() clears both tables together. Unlike paths, numbering starts at 0.
std::uint32_t WebGame::labelId(const runtime::Label* label) {
  auto found = labelIds_.find(label);
  if (found != labelIds_.end()) return found->second;
  const auto id = static_cast<std::uint32_t>(labels_.size());
  labels_.push_back(label);
  labelIds_.emplace(label, id);
  return id;
}

// An unknown number yields a reference to a static empty string, so the caller never holds a
// reference to a temporary.
const std::string& WebGame::labelText(std::uint32_t id) const {
  static const std::string none;
  return id < labels_.size() && labels_[id] != nullptr ? labels_[id]->text() : none;
}

void WebGame::frame(platform::Ticks elapsed) {
  // A negative step counts as 0, and ten seconds away add only a quarter of a second. Below, the
  // larger of this sum and the loop's own time is used, so the loop is never asked to run to a
  // time before the one it has reached.
  gameTime_ += std::clamp<platform::Ticks>(elapsed, 0, kMaxFrameStep);
  if (host_.running()) host_.runtime().runFrame(std::max(gameTime_, host_.loop().now()));
  runtime::Screen* screen = host_.runtime().screen();
  const runtime::ScreenIdentity identity = runtime::ScreenIdentity::of(screen);
  if (!(identity == drawnScreen_)) {
    // The labels of the screen before are gone: their numbers go with them.
    drawnScreen_ = identity;
    ++screenSerial_;
    labels_.clear();
    labelIds_.clear();
    clipTime_.clear();
    // This makes dt 0 for the first frame of a screen, so its clips begin at their start.
    lastDrawn_ = host_.loop().now();
    // A new screen knows nothing of what the page asked for earlier, so the remembered settings
    // are applied again before anything is drawn.
    showKeys(keysShown_);
    for (const auto& [name, state] : pageElements_) applyPageElement(name, state);
  }
  const platform::Ticks now = host_.loop().now();
  const double dt = now > lastDrawn_ ? platform::secondsFromTicks(now - lastDrawn_) : 0.0;
  lastDrawn_ = now;

  draws_.clear();
  holdStill_ = host_.runtime().motion().reduced();
  if (screen != nullptr) {
    for (const DrawItem& item : walk_.walk(screen->root())) record(item, dt);
  } else {
    walk_.clear();
  }
  runtime::AccessView& access = host_.runtime().extension<runtime::AccessView>();
  access.update(walk_.items());
  // The keyboard's focus ring, over everything.
  if (const Rect ring = access.focusRect(); !ring.empty()) {
    const DrawItem whole{};
    for (const runtime::RingBar& bar : runtime::focusRingBars(ring)) quad(DrawRecord::Fill, whole, Affine{}, bar.rect, bar.color);
  }
  sound(screen);
}

// What the desktop renderer draws for an element, in the same order.
void WebGame::record(const DrawItem& item, double dt) {
  runtime::Element& element = *item.element;
  runtime::Image* image = element.image();
  runtime::Animation* animation = element.animation();
  runtime::Label* label = element.label();
  if (image == nullptr && animation == nullptr && label == nullptr) return;

  const Rect local = runtime::localRect(element);
  // An element with an empty rectangle skips the visibility test, so its label can still be
  // recorded. One that fails the test returns before recordClip(), so its clip time stands still
  // while it is out of view.
  if (!local.empty()) {
    const Rect bounds = runtime::boundsOf(item.world, local);
    const runtime::Vec2 size = host_.runtime().shape().canvas;
    const Rect canvas{0, 0, size.x, size.y};
    const Rect visible = item.clipped ? item.clip.intersect(canvas) : canvas;
    if (bounds.intersect(visible).empty()) return;
  }
  const frontend::Clip* clip = nullptr;
  if (animation != nullptr && !animation->clip().empty())
    clip = clips_.find(animation->clip(), animation->index());
  if (image != nullptr && image->enabled()) {
    const runtime::Color color = image->color();
    // The still picture wins unless an enabled animation has a clip that was found. Without a
    // picture, a found clip is used even if its animation is disabled, and a plain fill is drawn
    // only where there is no animation at all. A disabled image draws neither picture nor clip.
    const bool stillPicture = !image->picture().empty() &&
                              (animation == nullptr || !animation->enabled() || clip == nullptr);
    if (stillPicture) {
      if (host_.runtime().resources().hasPicture(image->picture())) {
        quad(DrawRecord::Picture, item, item.world, local, color);
        draws_.back().ref = pathId(image->picture());
      }
    } else if (clip != nullptr) {
      recordClip(item, *animation, *clip, color, dt);
    } else if (animation == nullptr && color[3] > 0) {
      quad(DrawRecord::Fill, item, item.world, local, color);
    }
  } else if (image == nullptr && clip != nullptr) {
    recordClip(item, *animation, *clip, runtime::kWhite, dt);
  }
  // The length is that of the transform's vertical axis: text squashed to no height is left out.
  if (label != nullptr && !label->text().empty() && label->color()[3] > 0 &&
      length(item.world.c, item.world.d) > 0) {
    quad(DrawRecord::Text, item, item.world, local, label->color());
    DrawRecord& text = draws_.back();
    text.ref = labelId(label);
    text.revision = static_cast<std::uint32_t>(label->revision());
    text.fontSize = label->fontSize();
    text.align = alignCode(label->align());
    // Wrapping needs both a place to break and a width to break at: "Play" gets 0, "Play now" in a
    // rectangle 200 wide gets 1.
    text.wrap = label->text().find_first_of(" \n") != std::string::npos && local.width() > 0 ? 1 : 0;
  }
}

void WebGame::recordClip(const DrawItem& item, runtime::Animation& animation,
                         const frontend::Clip& clip, const runtime::Color& tint, double dt) {
  // The first use creates the entry at 0; later frames add to it. With speed 2 and dt 0.1 the clip
  // moves on by 0.2 seconds. A disabled animation keeps its time, while reduced motion resets it,
  // so the clip restarts from the beginning afterwards.
  double& time = clipTime_[&animation];
  // Reduced motion: every clip holds its first frame.
  if (holdStill_) time = 0;
  else if (animation.enabled()) time += dt * animation.speed();
  const Rect local = runtime::localRect(*item.element);
  const runtime::Vec2 centre = local.centre();
  for (const frontend::ClipLayer& layer : clip.layers) {
    const std::string& path = layer.pictureAt(time);
    if (path.empty() || !host_.runtime().resources().hasPicture(path)) continue;
    // Read from right to left: the layer is turned and scaled about its own origin, moved to the
    // element's centre, then placed by the element's transform. The rectangle below is therefore
    // centred on zero: 100 by 40 becomes -50 to 50 and -20 to 20.
    const Affine placed = item.world * Affine::translate(centre.x, centre.y) *
                          Affine::rotateScale(layer.angleAt(time), layer.scale, layer.scale);
    const Rect around{-local.width() / 2, -local.height() / 2, local.width() / 2, local.height() / 2};
    quad(DrawRecord::Picture, item, placed, around, tint);
    draws_.back().ref = pathId(path);
  }
}

void WebGame::quad(std::uint32_t kind, const DrawItem& item, const Affine& world, const Rect& local,
                   const runtime::Color& color) {
  // Fields not set here keep their defaults. Callers fill in ref and the text fields through
  // draws_.back(), which must happen before the next quad().
  DrawRecord& r = draws_.emplace_back();
  r.kind = kind;
  r.world[0] = world.a;
  r.world[1] = world.b;
  r.world[2] = world.c;
  r.world[3] = world.d;
  r.world[4] = world.tx;
  r.world[5] = world.ty;
  r.local[0] = local.x0;
  r.local[1] = local.y0;
  r.local[2] = local.x1;
  r.local[3] = local.y1;
  for (int i = 0; i < 4; ++i) r.color[i] = std::clamp(color[static_cast<std::size_t>(i)], 0.0f, 1.0f);
  r.clipped = item.clipped ? 1 : 0;
  r.clip[0] = item.clip.x0;
  r.clip[1] = item.clip.y0;
  r.clip[2] = item.clip.x1;
  r.clip[3] = item.clip.y1;
}

void WebGame::gatherSounds(runtime::Element& element) {
  // The current play count is the starting point, so plays made before gathering stay silent. A
  // source's number is its index in this depth-first order.
  if (runtime::SoundSource* s = element.sound()) sources_.push_back({s, s->plays(), false});
  for (runtime::Element* child : element.children()) gatherSounds(*child);
}

// The desktop's sound rules: a source plays its clip once per play() unless muted; a looping
// source hums while its element is shown and it is not muted.
void WebGame::sound(runtime::Screen* screen) {
  sounds_.clear();
  if (soundsFor_ != screenSerial_) {
    // A new screen: the old loops stop and its sources are gathered.
    for (std::size_t i = 0; i < sources_.size(); ++i)
      if (sources_[i].humming) sounds_.push_back({0, static_cast<std::uint32_t>(i), 0, 1});
    sources_.clear();
    soundsFor_ = screenSerial_;
    if (screen != nullptr) gatherSounds(screen->root());
  }
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    Source& s = sources_[i];
    runtime::SoundSource& source = *s.sound;
    const auto number = static_cast<std::uint32_t>(i);
    if (source.loop()) {
      const bool hum = !source.muted() && source.element().shown() && !source.element().destroyed();
      if (hum != s.humming) {
        sounds_.push_back({hum ? 1u : 0u, number, pathId(source.clip()), 1});
        s.humming = hum;
      }
    }
    if (source.plays() != s.plays) {
      // Several plays between two frames give one sound: a count going from 3 to 5 adds a single
      // record. The count is taken over even when muted, so unmuting does not replay what was
      // missed, and a count that fell is followed silently.
      const bool play = source.plays() > s.plays && !source.muted();
      s.plays = source.plays();
      if (play) sounds_.push_back({1, number, pathId(source.clip()), 0});
    }
  }
}

void WebGame::showKeys(bool shown) {
  keysShown_ = shown;
  runtime::Screen* screen = host_.runtime().screen();
  if (screen == nullptr) return;
  if (runtime::Element* keys = screen->find("stats_keys")) keys->setActive(shown);
}

void WebGame::showPageElement(const std::string& name, const std::string& text, bool shown) {
  PageElement& state = pageElements_[name];
  // Empty text keeps the words given earlier, so an element can be hidden and shown again without
  // repeating them.
  if (!text.empty()) state.text = text;
  state.shown = shown;
  applyPageElement(name, state);
}

void WebGame::applyPageElement(const std::string& name, const PageElement& state) {
  runtime::Screen* screen = host_.runtime().screen();
  if (screen == nullptr || screen->nameIsAmbiguous(name)) return;
  runtime::Element* element = screen->find(name);
  if (element == nullptr) return;
  if (runtime::Label* label = element->label(); label != nullptr && !state.text.empty()) label->setText(state.text);
  element->setActive(state.shown);
}

void WebGame::pointer(int kind, runtime::Vec2 point, float steps) {
  switch (kind) {
    case 0:
      input_.pointerDown(point);
      break;
    case 1:
      input_.pointerMove(point);
      break;
    case 2:
      input_.pointerUp(point);
      break;
    case 3:
      input_.wheel(point, steps);
      break;
    default:
      input_.cancel();
      break;
  }
}

std::string WebGame::run(const std::string& line) { return app::runOnHost(host_, line); }

int WebGame::rect(const std::string& name, Rect& out) {
  runtime::Screen* screen = host_.runtime().screen();
  // An ambiguous name is answered like a missing one, rather than with the place of whichever
  // element is found first.
  if (screen == nullptr || screen->nameIsAmbiguous(name)) return 0;
  runtime::Element* element = screen->find(name);
  if (element == nullptr) return 0;
  if (!element->shown()) return 1;
  // The tree as it stands now, not as the last frame drew it: a tap may have moved it since.
  runtime::SceneWalk walk;
  return runtime::visibleHitArea(walk.walk(screen->root()), *element, out) ? 2 : 1;
}

void WebGame::viewport(float width, float height, runtime::Insets insets) {
  host_.runtime().setShape(runtime::ScreenShape::ofPixels(width, height, insets));
}

}  // namespace coinrig::web
