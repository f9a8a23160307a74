/*
 * Turns authored JSON values into typed fields and reports mistakes with the place they were found
 * at. The context keeps a stack of path segments, which callers push and pop in pairs as they
 * descend, and fail() throws with the file and that path. The readAuthored() overloads check a
 * value's kind before converting it, and those for elements and their parts look names up on the
 * screen, so the named elements must exist by then.
 */
#include "coinrig/runtime/ScreenData.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "coinrig/runtime/Component.h"
#include "coinrig/runtime/Screen.h"

namespace coinrig::runtime {

using nlohmann::json;

// Throws, so the checks in this file need no return after calling it.
void WireContext::fail(std::string_view message) const {
  throw ScreenDataError(file_ + ": " + where() + ": " + std::string(message));
}

void WireContext::push(std::string_view segment) {
  // Strings above depth_ stay in path_ after a pop, and a later push reuses their buffers instead
  // of allocating.
  if (depth_ < path_.size()) {
    path_[depth_].assign(segment);
  } else {
    path_.emplace_back(segment);
  }
  ++depth_;
}

void WireContext::pop() { --depth_; }

std::string WireContext::where() const {
  std::string out;
  // placeSize() counts one slash per segment: "root" and "tap" make 5 + 4 = 9, the length of
  // "/root/tap". The extra one leaves room for the lone "/" of an empty path.
  out.reserve(placeSize() + 1);
  for (std::size_t i = 0; i < depth_; ++i) {
    out += '/';
    out += path_[i];
  }
  return out.empty() ? "/" : out;
}

std::size_t WireContext::placeSize() const {
  std::size_t size = 0;
  for (std::size_t i = 0; i < depth_; ++i) size += path_[i].size() + 1;
  return size;
}

std::string WireContext::place() const {
  std::string out;
  out.reserve(placeSize());
  appendPlace(out);
  return out;
}

// Appends to what is already there, without the leading slash that where() puts in front.
void WireContext::appendPlace(std::string& out) const {
  for (std::size_t i = 0; i < depth_; ++i) {
    if (i > 0) out += '/';
    out += path_[i];
  }
}

// The whole place goes back as a single segment, slashes included. where() and place() print the
// same text as before, but one pop() now removes all of it.
void WireContext::setPlace(std::string_view place) {
  depth_ = 0;
  if (!place.empty()) push(place);
}

Element* WireContext::element(const json& value, bool allowNull) const {
  if (value.is_null() && allowNull) return nullptr;
  if (!value.is_string()) fail("expected an element name");
  return elementNamed(value.get_ref<const std::string&>());
}

Element* WireContext::elementNamed(std::string_view name) const {
  // Asked before find(), which returns null for a repeated name too and would have it reported as
  // unknown.
  if (screen_.nameIsAmbiguous(name)) fail("element name '" + std::string(name) + "' is not unique");
  Element* found = screen_.find(name);
  if (found == nullptr) fail("unknown element '" + std::string(name) + "'");
  return found;
}

Component* WireContext::component(const json& value) const {
  if (!value.is_string()) fail(R"(expected a component address ("Type" or "ELEMENT/Type"))");
  return componentAddressed(value.get_ref<const std::string&>());
}

// One message covers both an address with no match and one with several, since findComponent()
// returns null for either.
Component* WireContext::componentAddressed(std::string_view address) const {
  Component* found = screen_.findComponent(address);
  if (found == nullptr) fail("no single component '" + std::string(address) + "' on this screen");
  return found;
}

void readAuthored(const json& value, bool& out, WireContext& ctx) {
  if (!value.is_boolean()) ctx.fail("expected true or false");
  out = value.get<bool>();
}

void readAuthored(const json& value, std::int32_t& out, WireContext& ctx) {
  // Goes by how the JSON number is stored, so 2.0 is refused even though its value is whole.
  if (!value.is_number_integer()) ctx.fail("expected an integer");
  // Read in 64 bits so that 3000000000 is reported as out of range instead of being cut down to 32
  // bits.
  const auto wide = value.get<std::int64_t>();
  if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
    ctx.fail("integer out of range");
  out = static_cast<std::int32_t>(wide);
}

void readAuthored(const json& value, double& out, WireContext& ctx) {
  if (!value.is_number()) ctx.fail("expected a number");
  out = value.get<double>();
}

// Goes through the double reader, so whole numbers are accepted as well.
void readAuthored(const json& value, float& out, WireContext& ctx) {
  double wide = 0;
  readAuthored(value, wide, ctx);
  out = static_cast<float>(wide);
}

void readAuthored(const json& value, std::string& out, WireContext& ctx) {
  if (!value.is_string()) ctx.fail("expected a string");
  out = value.get<std::string>();
}

void readAuthored(const json& value, Vec3& out, WireContext& ctx) {
  if (!value.is_array() || value.size() < 2 || value.size() > 3) ctx.fail("expected [x, y] or [x, y, z]");
  // Collected here first, so out keeps its old value if a later number is wrong; with only two
  // numbers z is 0.
  float c[3] = {0, 0, 0};
  for (std::size_t i = 0; i < value.size(); ++i) readAuthored(value[i], c[i], ctx);
  out = {c[0], c[1], c[2]};
}

void readAuthored(const json& value, Color& out, WireContext& ctx) {
  if (!value.is_array() || value.size() < 3 || value.size() > 4) ctx.fail("expected [r, g, b] or [r, g, b, a]");
  // Alpha starts at 1, so a colour given as three numbers is opaque.
  Color c{0, 0, 0, 1};
  for (std::size_t i = 0; i < value.size(); ++i) readAuthored(value[i], c[i], ctx);
  out = c;
}

void readAuthored(const json& value, Element*& out, WireContext& ctx) {
  out = ctx.element(value, true);
}

namespace {

template <class Part>
Part* partOf(const json& value, WireContext& ctx, Part* (Element::*get)() const,
             std::string_view what) {
  // A null value clears the reference, while a named element that lacks the part is an error.
  Element* element = ctx.element(value, true);
  if (element == nullptr) return nullptr;
  Part* part = (element->*get)();
  if (part == nullptr) ctx.fail("element '" + element->name() + "' has no " + std::string(what));
  return part;
}

}  // namespace

void readAuthored(const json& value, Label*& out, WireContext& ctx) {
  out = partOf(value, ctx, &Element::label, "text label");
}

void readAuthored(const json& value, Image*& out, WireContext& ctx) {
  out = partOf(value, ctx, &Element::image, "image");
}

void readAuthored(const json& value, Animation*& out, WireContext& ctx) {
  out = partOf(value, ctx, &Element::animation, "animation");
}

void readAuthored(const json& value, SoundSource*& out, WireContext& ctx) {
  out = partOf(value, ctx, &Element::sound, "sound source");
}

void readAuthored(const json& value, ScrollView*& out, WireContext& ctx) {
  out = partOf(value, ctx, &Element::scrollView, "scroll view");
}

// Expands the first range in a name: "ROW{1..3}X" gives ROW1X, ROW2X and ROW3X. Text without a
// well-formed range comes back unchanged as the only entry, so the result is never empty.
std::vector<std::string> expandNameRange(std::string_view text) {
  const auto open = text.find('{');
  // Each search starts from the mark before it, so dots ahead of the brace are not taken for the
  // range. Falling back to 0 does no harm, because the check below refuses the text if any mark is
  // missing.
  const auto dots = text.find("..", open == std::string_view::npos ? 0 : open);
  const auto close = text.find('}', dots == std::string_view::npos ? 0 : dots);
  if (open == std::string_view::npos || dots == std::string_view::npos ||
      close == std::string_view::npos) {
    return {std::string(text)};
  }
  int from = 0;
  int to = 0;
  const char* first = text.data() + open + 1;
  const char* second = text.data() + dots + 2;
  auto r1 = std::from_chars(first, text.data() + dots, from);
  auto r2 = std::from_chars(second, text.data() + close, to);
  // Both numbers must fill their whole stretch, so "{1x..3}" stays plain text, and so does a
  // descending range such as "{3..1}".
  if (r1.ec != std::errc{} || r1.ptr != text.data() + dots || r2.ec != std::errc{} ||
      r2.ptr != text.data() + close || to < from || to - from > 100000) {
    return {std::string(text)};
  }
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(to - from) + 1);
  const std::string_view prefix = text.substr(0, open);
  const std::string_view suffix = text.substr(close + 1);
  for (int i = from; i <= to; ++i) {
    // Numbers are written without padding, so "{01..03}" yields 1, 2 and 3. Later braces in the
    // suffix are copied as they stand.
    out.push_back(std::string(prefix) + std::to_string(i) + std::string(suffix));
  }
  return out;
}

}  // namespace coinrig::runtime
