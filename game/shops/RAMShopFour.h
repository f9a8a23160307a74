#pragma once

#include "shops/RAMShop.h"

namespace coinrig::game {

// The memory shop for slot four, the last slot: no unlock entry, and one module more.
class RAMShopFour : public RAMShop<persistence::RAMShopFourData> {
 public:
  static constexpr std::string_view kTypeName = "RAMShopFour";
  template <class V>
  static void describe(V& v) {
    describeFields<RAMShopFour>(v, /*contentBeforeButtons=*/false);
  }

  RAMShopFour();
};

}  // namespace coinrig::game
