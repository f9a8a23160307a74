/*
 * Turns runtime values, elements and their parts into JSON for inspection, with null standing for
 * an absent object. Positions, sizes, colours and speeds pass through shortestNumber, which keeps
 * a float's short decimal form and turns whole values into integers. describeElement builds the
 * largest object: one element, its parts and a short entry for each direct child.
 */
#include "coinrig/runtime/Inspect.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <version>

#include "coinrig/runtime/Component.h"

namespace coinrig::runtime {

namespace {

// `value` read back from the shortest decimal text that gives it again.
template <class F>
double shortestDecimal(F value) {
  char buffer[64];
#if defined(__cpp_lib_to_chars)
  // The shortest form of a float or double is far below 64 characters, so the NUL written at `end`
  // stays inside the buffer. to_chars writes none itself, and strtod needs it.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc{}) return static_cast<double>(value);
  *end = '\0';
  return std::strtod(buffer, nullptr);
#else
  // A library without floating-point to_chars (the WebAssembly build's libc++): the fewest
  // correctly rounded digits that read back as the same value, which for a double is itself.
  if constexpr (std::is_same_v<F, double>) {
    return value;
  } else {
    // max_digits10 (9 for a float) is enough digits for any value to round-trip. 0.1f succeeds
    // with one: "1e-01" reads back as 0.1, which narrows to the same float.
    for (int digits = 1; digits <= std::numeric_limits<F>::max_digits10; ++digits) {
      const int length =
          std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(value));
      const double candidate = std::strtod(buffer, nullptr);
      // Compared as F, not as double: 0.1 and the widened 0.1f differ as doubles though they are
      // the same float.
      if (static_cast<F>(candidate) != value) continue;
      // to_chars writes a whole number in fixed notation when that is no longer than the
      // scientific one, and then with all of its exact digits (164024992, not 164025000).
      const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
      const int sign = value < 0 ? 1 : 0;
      // The left side is the length in fixed notation. 164024992 gives "1.64025e+08", 11
      // characters against 9, so the exact value is returned; 1e20f gives "1e+20", 5 against 21,
      // so the candidate is.
      if (std::trunc(value) == value && exponent >= 0 && sign + exponent + 1 <= length) {
        return static_cast<double>(value);
      }
      return candidate;
    }
    return static_cast<double>(value);
  }
#endif
}

template <class F>
Json shortestNumber(F value) {
  // JSON has no number for NaN or the infinities, so they become strings; this must come before
  // the whole-number test and the cast below.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // The JSON writer prints doubles in their shortest form; a float goes through its own
  // shortest decimal first so 0.1f prints as 0.1, not 0.10000000149011612.
  const double asDouble = shortestDecimal(value);
  // Whole values become integers, so 3.0 prints as 3 and -0.0 as 0. The bound lies just under
  // 2^53, where doubles still hold each whole number exactly and the cast cannot overflow.
  if (asDouble == std::trunc(asDouble) && std::fabs(asDouble) < 9.0e15) {
    return static_cast<std::int64_t>(asDouble);
  }
  return asDouble;
}

Json colorJson(const Color& c) {
  return Json::array({shortestNumber(c[0]), shortestNumber(c[1]), shortestNumber(c[2]),
                      shortestNumber(c[3])});
}

}  // namespace

Json inspectValue(float value) { return shortestNumber(value); }
Json inspectValue(double value) { return shortestNumber(value); }

Json inspectValue(const Vec3& v) {
  return Json::array({shortestNumber(v.x), shortestNumber(v.y), shortestNumber(v.z)});
}

Json inspectValue(const Vec2& v) { return Json::array({shortestNumber(v.x), shortestNumber(v.y)}); }

Json inspectValue(const Color& value) { return colorJson(value); }

Json inspectValue(const Element* element) {
  // A destroyed element reads as no element at all, and is ruled out before its name and state are
  // asked for.
  if (element == nullptr || element->destroyed()) return nullptr;
  return Json{{"name", element->name()}, {"shown", element->shown()}};
}

Json inspectValue(const Label* label) {
  if (label == nullptr) return nullptr;
  return Json{{"text", label->text()},
              {"fontSize", shortestNumber(label->fontSize())},
              {"shown", label->element().shown()}};
}

Json inspectValue(const Image* image) {
  if (image == nullptr) return nullptr;
  Json picture = image->picture().empty() ? Json(nullptr) : Json(image->picture());
  return Json{{"picture", picture}, {"enabled", image->enabled()}, {"color", colorJson(image->color())}};
}

Json inspectValue(const Animation* animation) {
  if (animation == nullptr) return nullptr;
  return Json{{"enabled", animation->enabled()},
              {"index", animation->index()},
              {"speed", shortestNumber(animation->speed())}};
}

Json inspectValue(const SoundSource* sound) {
  if (sound == nullptr) return nullptr;
  return Json{{"muted", sound->muted()}, {"plays", sound->plays()}};
}

Json inspectValue(const ScrollView* scroll) {
  if (scroll == nullptr) return nullptr;
  return Json{{"content", inspectValue(scroll->content())}};
}

// Gives the type's name and not the component's state, so components that refer to each other
// cannot make the output recurse.
Json inspectComponentRef(const Component* component) {
  if (component == nullptr) return nullptr;
  return std::string(component->typeName());
}

Json describeElement(const Element& element) {
  Json out;
  out["element"] = element.name();
  out["shown"] = element.shown();
  out["activeSelf"] = element.activeSelf();
  out["position"] = inspectValue(element.position());
  out["localPosition"] = inspectValue(element.localPosition());
  out["size"] = inspectValue(element.size());
  out["scale"] = inspectValue(element.localScale());
  out["rotation"] = shortestNumber(element.rotation());
  Json children = Json::array();
  // Children are summarised and not described in turn, so the output grows with the direct
  // children, not with the whole subtree.
  for (const Element* child : element.children()) {
    Json c{{"name", child->name()}, {"shown", child->shown()}};
    if (child->label() != nullptr) c["text"] = child->label()->text();
    children.push_back(std::move(c));
  }
  out["children"] = std::move(children);
  // Keys for a part are added only when the element has it: no "picture" key means no image, while
  // a null "picture" means an image whose picture name is empty.
  if (const Label* label = element.label()) {
    out["text"] = label->text();
    out["fontSize"] = shortestNumber(label->fontSize());
  }
  if (const Image* image = element.image()) {
    out["picture"] = image->picture().empty() ? Json(nullptr) : Json(image->picture());
    out["imageEnabled"] = image->enabled();
    out["color"] = colorJson(image->color());
  }
  if (const Animation* animation = element.animation()) out["animation"] = inspectValue(animation);
  if (const SoundSource* sound = element.sound()) out["sound"] = inspectValue(sound);
  return out;
}

}  // namespace coinrig::runtime
