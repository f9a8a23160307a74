#include "rig/PartPictures.h"

#include "rig/Installed.h"
#include "rig/RamSlots.h"

namespace coinrig::game {

void PartPictures::activate() {
  gui();
  listenGui();
}

void PartPictures::show(runtime::Image* image, const std::string& prefix, std::int32_t index, std::int32_t& shown) {
  if (image == nullptr) return;
  shown = index;
  image->setPicture(prefix + std::to_string(index < 0 ? 0 : index));
}

void PartPictures::gui() {
  // Every frame, mostly with nothing new: the indices are compared here, the rest is called
  // only for a part that changed.
  if (const std::int32_t cpu = installed->getCpu(); cpu != cpuShown_) show(cpuImage, cpuPictures, cpu, cpuShown_);
  if (const std::int32_t psu = installed->getPsu(); psu != psuShown_) show(psuImage, psuPictures, psu, psuShown_);
  const std::int32_t ram[4] = {ramSlots->getSlotOneInstalled(), ramSlots->getSlotTwoInstalled(),
                               ramSlots->getSlotThreeInstalled(), ramSlots->getSlotFourInstalled()};
  for (std::size_t k = 0; k < ramImages.size() && k < 4; ++k)
    if (ram[k] != ramShown_[k]) show(ramImages[k]->image(), ramPictures, ram[k], ramShown_[k]);
}

}  // namespace coinrig::game
