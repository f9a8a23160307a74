#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

class Installed;
class RamSlots;

// Pictures of the parts that the case shows beside the rules' own: the processor, the power
// supply and the four memory sticks, each the picture of the model installed (prefix and
// index, as the card pictures are chosen), so better parts look better. Index 0, nothing
// bought, shows the stock part.
class PartPictures : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "PartPictures";
  template <class V>
  static void describe(V& v) {
    v.authored("installed", &PartPictures::installed);
    v.authored("ramSlots", &PartPictures::ramSlots);
    v.authored("cpuImage", &PartPictures::cpuImage);
    v.authored("cpuPictures", &PartPictures::cpuPictures);
    v.authored("psuImage", &PartPictures::psuImage);
    v.authored("psuPictures", &PartPictures::psuPictures);
    v.authored("ramImages", &PartPictures::ramImages);
    v.authored("ramPictures", &PartPictures::ramPictures);
  }

  void activate() override;
  void gui() override;

 private:
  static void show(runtime::Image* image, const std::string& prefix, std::int32_t index, std::int32_t& shown);

  Installed* installed = nullptr;
  RamSlots* ramSlots = nullptr;
  runtime::Image* cpuImage = nullptr;
  std::string cpuPictures;
  runtime::Image* psuImage = nullptr;
  std::string psuPictures;
  std::vector<runtime::Element*> ramImages;
  std::string ramPictures;

  std::int32_t cpuShown_ = -1;
  std::int32_t psuShown_ = -1;
  std::array<std::int32_t, 4> ramShown_{-1, -1, -1, -1};
};

}  // namespace coinrig::game
