/*
 * Applies a mute state to nine sound sources and the button's picture, restoring it from the
 * preferences on activation and storing it after each toggle.
 */
#include "shell/Mute.h"

#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Services.h"

namespace coinrig::game {

namespace {
constexpr const char* kMutedKey = "muted";
}

void Mute::activate() {
  // A stored value other than 0 or 1 was not written by us: leave the authored state.
  switch (services().prefs.getInt(kMutedKey)) {
    case 0:
      showPicture(unmuteSprite);
      setMute(false);
      break;
    case 1:
      showPicture(muteSprite);
      setMute(true);
      break;
    default:
      break;
  }
}

void Mute::mute() {
  if (muted) {
    showPicture(unmuteSprite);
    setMute(false);
  } else {
    showPicture(muteSprite);
    setMute(true);
  }
  // Stored after setMute has changed `muted`, so the new state is what gets saved.
  services().prefs.setInt(kMutedKey, boolToInt(muted));
}

void Mute::setMute(bool value) {
  muted = value;
  // Sources that are not wired are skipped, so the switch works with some of them absent.
  for (runtime::SoundSource* source : {cpu, gpu, gpuShop, cpuShop, psuShop, ramShop, coolingShop, gpu2, psu}) {
    if (source != nullptr) source->setMuted(value);
  }
}

void Mute::showPicture(const std::string& picture) {
  if (runtime::Image* image = element().image()) image->setPicture(picture);
}

}  // namespace coinrig::game
