#pragma once

#include "shops/RAMShop.h"

namespace coinrig::game {

// The memory shop for slot one; its entry 24 unlocks slot two.
class RAMShopOne : public RAMShop<persistence::RAMShopOneData> {
 public:
  static constexpr std::string_view kTypeName = "RAMShopOne";
  template <class V>
  static void describe(V& v) {
    describeFields<RAMShopOne>(v, /*contentBeforeButtons=*/false);
  }

  RAMShopOne();
};

}  // namespace coinrig::game
