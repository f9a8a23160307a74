#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "coinrig/runtime/Element.h"

namespace coinrig::runtime {

// What a label was last given from a number, so that a refresh that would write the same
// text again leaves it alone: the inputs that decide the text (the number bit for bit, so
// that -0 and 0 stay apart, and its pattern) and the label's revision just after, which
// any other change to the label moves.
class ShownValue {
 public:
  static std::uint64_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
  static std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

  // True when `label` still shows the text made from exactly these inputs.
  bool unchanged(const Label& label, std::uint64_t bits, std::string_view pattern) const {
    return set_ && bits_ == bits && revision_ == label.revision() && pattern_ == pattern;
  }
  // After `label` was given the text of these inputs.
  void note(const Label& label, std::uint64_t bits, std::string_view pattern) {
    bits_ = bits;
    revision_ = label.revision();
    pattern_.assign(pattern);
    set_ = true;
  }
  // The label was given a text of another kind: the next number is written whatever it is.
  void forget() { set_ = false; }

 private:
  std::uint64_t bits_ = 0;
  std::uint64_t revision_ = 0;
  std::string pattern_;
  bool set_ = false;
};

}  // namespace coinrig::runtime
