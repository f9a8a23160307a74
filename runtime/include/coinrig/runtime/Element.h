#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "coinrig/runtime/Math.h"

namespace coinrig::runtime {

class Screen;
class Element;
class Component;
class DragHandler;
class Resources;

// What every part of an element (label, image, ...) knows: the element that carries it.
class ElementPart {
 public:
  Element& element() const { return *element_; }

 private:
  friend class Element;
  Element* element_ = nullptr;
};

// A text label. `revision` changes whenever something visible changes, so a renderer can
// cache what it drew.
class Label : public ElementPart {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string_view text);
  float fontSize() const { return fontSize_; }
  void setFontSize(float size);
  Color color() const { return color_; }
  void setColor(Color color);
  // "left", "center" or "right".
  const std::string& align() const { return align_; }
  void setAlign(std::string_view align) { align_ = align; ++revision_; }
  std::uint64_t revision() const { return revision_; }

 private:
  std::string text_;
  float fontSize_ = 36;
  Color color_ = kWhite;
  std::string align_ = "center";
  std::uint64_t revision_ = 0;
};

// A picture with a colour. An empty picture path draws only the colour.
class Image : public ElementPart {
 public:
  explicit Image(const Resources* resources) : resources_(resources) {}
  const std::string& picture() const { return picture_; }
  // A path with no picture behind it leaves the image empty, silently.
  void setPicture(std::string_view path);
  Color color() const { return color_; }
  void setColor(Color color) { color_ = color; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

 private:
  const Resources* resources_;
  std::string picture_;
  Color color_ = kWhite;
  bool enabled_ = true;
};

// An animation whose clip is chosen by the integer parameter "index".
class Animation : public ElementPart {
 public:
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  int index() const { return index_; }
  // Only the parameter "index" exists; setting another name changes nothing.
  void setInteger(std::string_view name, int value);
  float speed() const { return speed_; }
  void setSpeed(float speed) { speed_ = speed; }
  // The clip family, e.g. "fan": the renderer draws clip "<clip>_<index>".
  const std::string& clip() const { return clip_; }
  void setClip(std::string_view clip) { clip_ = clip; }

 private:
  bool enabled_ = true;
  int index_ = 0;
  float speed_ = 1;
  std::string clip_;
};

// A sound source: the audio layer watches `plays` and `muted`.
class SoundSource : public ElementPart {
 public:
  const std::string& clip() const { return clip_; }
  void setClip(std::string_view clip) { clip_ = clip; }
  bool loop() const { return loop_; }
  void setLoop(bool loop) { loop_ = loop; }
  bool muted() const { return muted_; }
  void setMuted(bool muted) { muted_ = muted; }
  void play() { ++plays_; }
  int plays() const { return plays_; }

 private:
  std::string clip_;
  bool loop_ = false;
  bool muted_ = false;
  int plays_ = 0;
};

// A scroll view scrolls one content element, which can be replaced.
class ScrollView : public ElementPart {
 public:
  Element* content() const { return content_; }
  void setContent(Element* content) { content_ = content; }
  // Scroll offset in interface units; the frontend moves it by wheel and drag.
  float offset = 0;

 private:
  Element* content_ = nullptr;
};

// A node of a screen's element tree. Positions are in interface units with the origin at the
// bottom left and y up, the same space as pointer positions. A destroyed element is taken out
// of the tree but kept until its screen ends, so references to it never dangle.
class Element {
 public:
  Element(Screen& screen, std::string name);
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  const std::string& name() const { return name_; }
  Screen& screen() const { return *screen_; }
  Element* parent() const { return parent_; }
  const std::vector<Element*>& children() const { return children_; }
  Element* child(std::size_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
  }
  // Keeps the local layout; the element goes last among the new parent's children.
  void setParent(Element* parent);
  // Room for this many children without growing again (the loader knows how many come).
  void reserveChildren(std::size_t count) { children_.reserve(count); }

  bool activeSelf() const { return active_; }
  void setActive(bool active);
  // Shown only when it and every parent are shown.
  bool shown() const;

  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 position) { localPosition_ = position; ++placed_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 scale) { localScale_ = scale; ++placed_; }
  // Degrees about the axis out of the screen, counter-clockwise.
  float rotation() const { return rotation_; }
  void setRotation(float degrees) { rotation_ = degrees; ++placed_; }
  // Moves whenever the local position, scale or rotation is set (to the same value too) or
  // the element changes parent: one that stays has kept its placement.
  std::uint32_t placements() const { return placed_; }
  Vec2 size() const { return size_; }
  void setSize(Vec2 size) { size_ = size; }
  // Where the element's position sits in its rectangle: (0, 0) the bottom left corner,
  // (0.5, 0.5) the centre (the default), (1, 1) the top right. Children are placed relative
  // to the position, not to the rectangle.
  Vec2 pivot() const { return pivot_; }
  void setPivot(Vec2 pivot) { pivot_ = pivot; }
  // How far a finger may land beside the rectangle and still hit it, on each side: a
  // control's hit area may be larger than its picture.
  Vec2 hitPadding() const { return hitPadding_; }
  void setHitPadding(Vec2 padding) { hitPadding_ = padding; }

  Vec3 position() const;
  void setPosition(Vec3 world);
  float worldRotation() const;
  Vec3 worldScale() const;
  // Maps a point from this element's local space to the world, and back.
  Vec3 toWorld(Vec3 local) const;
  Vec3 toLocal(Vec3 world) const;

  void destroy();
  bool destroyed() const { return destroyed_; }

  Label* label() const { return label_; }
  Image* image() const { return image_; }
  Animation* animation() const { return animation_; }
  SoundSource* sound() const { return sound_; }
  ScrollView* scrollView() const { return scroll_; }
  Label& addLabel();
  Image& addImage();
  Animation& addAnimation();
  SoundSource& addSound();
  ScrollView& addScrollView();

  const std::vector<Component*>& components() const { return components_; }
  template <class T>
  T* getComponent() const;
  const std::vector<DragHandler*>& dragHandlers() const { return dragHandlers_; }
  bool tappable() const { return tapBinding_ >= 0; }
  int tapBinding() const { return tapBinding_; }

 private:
  friend class Screen;

  Screen* screen_;
  std::string name_;
  Element* parent_ = nullptr;
  std::vector<Element*> children_;
  bool active_ = true;
  bool destroyed_ = false;
  Vec3 localPosition_;
  Vec3 localScale_{1, 1, 1};
  float rotation_ = 0;
  std::uint32_t placed_ = 0;
  Vec2 size_;
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 hitPadding_;
  // Parts live in their screen's stores, as the elements do.
  Label* label_ = nullptr;
  Image* image_ = nullptr;
  Animation* animation_ = nullptr;
  SoundSource* sound_ = nullptr;
  ScrollView* scroll_ = nullptr;
  std::vector<Component*> components_;
  std::vector<DragHandler*> dragHandlers_;
  int tapBinding_ = -1;
};

}  // namespace coinrig::runtime
