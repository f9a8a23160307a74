/*
 * Declares a component that holds one flag, nine sound source pointers and two picture names, and
 * describes them to the runtime together with the two operations that controls can call. The
 * settings panel works through the same object: it calls `mute` for a tap and reads `isMuted` for
 * its text.
 */
#pragma once

#include <cstdint>
#include <string>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// The sound switch: mutes or unmutes all nine sound sources and remembers the choice.
class Mute : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "Mute";
  template <class V>
  static void describe(V& v) {
    // The only field described as optional; it starts false when nothing sets it.
    v.optional("muted", &Mute::muted);
    v.authored("cpu", &Mute::cpu);
    v.authored("gpu", &Mute::gpu);
    v.authored("gpu2", &Mute::gpu2);
    v.authored("psu", &Mute::psu);
    v.authored("gpuShop", &Mute::gpuShop);
    v.authored("cpuShop", &Mute::cpuShop);
    v.authored("psuShop", &Mute::psuShop);
    v.authored("ramShop", &Mute::ramShop);
    v.authored("coolingShop", &Mute::coolingShop);
    v.authored("muteSprite", &Mute::muteSprite);
    v.authored("unmuteSprite", &Mute::unmuteSprite);
    v.op("mute", &Mute::mute);
    v.op("setMute", &Mute::setMute);
  }

  void activate() override;
  void mute();
  void setMute(bool value);
  static std::int32_t boolToInt(bool value) { return value ? 1 : 0; }
  // Settings shows "OFF" when this is true and "ON" when it is false.
  bool isMuted() const { return muted; }

 private:
  void showPicture(const std::string& picture);

  bool muted = false;
  // Plain pointers, null until filled through `describe`; the class has no destructor that frees
  // them.
  runtime::SoundSource* cpu = nullptr;
  runtime::SoundSource* gpu = nullptr;
  runtime::SoundSource* gpu2 = nullptr;
  runtime::SoundSource* psu = nullptr;
  runtime::SoundSource* gpuShop = nullptr;
  runtime::SoundSource* cpuShop = nullptr;
  runtime::SoundSource* psuShop = nullptr;
  runtime::SoundSource* ramShop = nullptr;
  runtime::SoundSource* coolingShop = nullptr;
  std::string muteSprite;
  std::string unmuteSprite;
};

}  // namespace coinrig::game
