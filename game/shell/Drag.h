#pragma once

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// A panel that follows the pointer along one axis while it is dragged, and stays where it
// was dropped.
class Drag : public runtime::Component, public runtime::DragHandler {
 public:
  static constexpr std::string_view kTypeName = "Drag";
  template <class V>
  static void describe(V& v) {
    v.optional("lockY", &Drag::lockY);
    v.optional("lockX", &Drag::lockX);
    v.state("startPos", &Drag::startPos);
  }

  void activate() override { placement_ = &element(); }
  void dragBegin(runtime::Vec2 pointer) override;
  void dragMove(runtime::Vec2 pointer) override;
  void dragEnd(runtime::Vec2) override {}

 private:
  bool lockY = false;  // keep the height, follow the pointer sideways
  bool lockX = false;  // keep the horizontal place, follow the pointer up and down
  runtime::Vec3 startPos;
  runtime::Element* placement_ = nullptr;
};

}  // namespace coinrig::game
