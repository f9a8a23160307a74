#include "rig/CaseFans.h"

#include "coinrig/runtime/Runtime.h"
#include "persistence/SaveLoad.h"

namespace coinrig::game {

namespace {

void show(runtime::Image* image, bool shown) { image->element().setActive(shown); }

// These models play as an animation with the model number as its index; other positive models are
// still pictures.
bool animated(std::int32_t model) { return model == 6 || model == 8 || model == 10; }

}  // namespace

void CaseFans::activate() {
  restore();
  repeat(0, 0.1, [this] { setFans(); });
}

// Installed restores its cooler at its own activation and installs fans with it, which may come
// before this component's activation: the record is read before the first change, so that the
// save of that change keeps what the record held.
void CaseFans::restore() {
  if (restored_) return;
  restored_ = true;
  data = runtime().extension<persistence::SaveLoad>().load<persistence::CaseFanData>();
  if (data) {
    if (data->topOwned) topOwned = *data->topOwned;
    if (data->rightOwned) rightOwned = *data->rightOwned;
    if (data->leftOwned) leftOwned = *data->leftOwned;
    if (data->topInstalled) topInstalled = *data->topInstalled;
    if (data->rightInstalled) rightInstalled = *data->rightInstalled;
    if (data->leftInstalled) leftInstalled = *data->leftInstalled;
  }
  // The fans come back as the purchases left them: a saved cooler whose row names no fans
  // (a later cooler bought after a fan) would otherwise leave the owned positions blank.
  showModel(Position::Top, topInstalled);
  showModel(Position::Left, leftInstalled);
  showModel(Position::Right, rightInstalled);
}

// Puts model `index` on the position's picture or animation; 0 or less leaves it as authored.
void CaseFans::showModel(Position position, std::int32_t index) {
  runtime::Image* image = top_fan;
  runtime::Animation* anim = top_fan_anim;
  if (position == Position::Left) {
    image = left_fan;
    anim = left_fan_anim;
  } else if (position == Position::Right) {
    image = right_fan;
    anim = right_fan_anim;
  }
  if (animated(index)) {
    anim->setEnabled(true);
    anim->setInteger("index", index);
  } else if (index > 0) {
    anim->setEnabled(false);
    path_ = "CaseFans/casefan_";
    path_ += std::to_string(index);
    if (position != Position::Top) path_ += "_vertical";
    image->setPicture(path_);
  }
}

void CaseFans::setTopOwned(bool owned) {
  restore();
  topOwned = owned;
  save();
}

void CaseFans::setLeftOwned(bool owned) {
  restore();
  leftOwned = owned;
  save();
}

void CaseFans::setRightOwned(bool owned) {
  restore();
  rightOwned = owned;
  // The right fan changes at once; the other two positions wait for the next setFans() run.
  show(right_fan, owned);
  save();
}

void CaseFans::setTopInstalled(std::int32_t index) { install(Position::Top, index); }
void CaseFans::setLeftInstalled(std::int32_t index) { install(Position::Left, index); }
void CaseFans::setRightInstalled(std::int32_t index) { install(Position::Right, index); }

void CaseFans::install(Position position, std::int32_t index) {
  restore();
  std::int32_t& installed =
      position == Position::Top ? topInstalled : position == Position::Left ? leftInstalled : rightInstalled;
  installed = index;
  if (!animated(index) && index <= 0) {
    save();
    return;
  }
  showModel(position, index);
  switch (position) {
    case Position::Top: setTopOwned(true); break;
    case Position::Left: setLeftOwned(true); break;
    case Position::Right: setRightOwned(true); break;
  }
  save();
}

void CaseFans::setFans() {
  show(top_fan, topOwned);
  if (rightOwned) {
    show(right_fan, true);
  } else {
    right_fan_anim->setEnabled(false);
    show(right_fan, false);
  }
  show(left_fan, leftOwned);
}

void CaseFans::save() { runtime().extension<persistence::SaveLoad>().save(snapshot()); }

}  // namespace coinrig::game
