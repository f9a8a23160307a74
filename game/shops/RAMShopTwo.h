#pragma once

#include "shops/RAMShop.h"

namespace coinrig::game {

// The memory shop for slot two; its entry 39 unlocks slot three.
class RAMShopTwo : public RAMShop<persistence::RAMShopTwoData> {
 public:
  static constexpr std::string_view kTypeName = "RAMShopTwo";
  template <class V>
  static void describe(V& v) {
    describeFields<RAMShopTwo>(v, /*contentBeforeButtons=*/true);
  }

  RAMShopTwo();
};

}  // namespace coinrig::game
