#pragma once

#include "shops/RAMShop.h"

namespace coinrig::game {

// The memory shop for slot three; its entry 49 unlocks slot four.
class RAMShopThree : public RAMShop<persistence::RAMShopThreeData> {
 public:
  static constexpr std::string_view kTypeName = "RAMShopThree";
  template <class V>
  static void describe(V& v) {
    describeFields<RAMShopThree>(v, /*contentBeforeButtons=*/false);
  }

  RAMShopThree();
};

}  // namespace coinrig::game
