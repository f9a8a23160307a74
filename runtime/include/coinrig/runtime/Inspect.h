#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "coinrig/runtime/Element.h"
#include "coinrig/runtime/Math.h"

namespace coinrig::runtime {

class Component;

// How field values print in `inspect`. Game types add overloads of `inspectValue` in their
// own namespace; they are found by argument-dependent lookup.
using Json = nlohmann::ordered_json;

// The shortest decimal that reads back as the same float, as a JSON number; NaN and the
// infinities as the strings "NaN", "Infinity", "-Infinity".
Json inspectValue(float value);
Json inspectValue(double value);
inline Json inspectValue(bool value) { return value; }
inline Json inspectValue(std::int32_t value) { return value; }
inline Json inspectValue(std::int64_t value) { return value; }
inline Json inspectValue(const std::string& value) { return value; }
Json inspectValue(const Vec3& value);
Json inspectValue(const Vec2& value);
Json inspectValue(const Color& value);
Json inspectValue(const Element* element);
Json inspectValue(const Label* label);
Json inspectValue(const Image* image);
Json inspectValue(const Animation* animation);
Json inspectValue(const SoundSource* sound);
Json inspectValue(const ScrollView* scroll);
Json inspectComponentRef(const Component* component);

template <class T>
  requires std::derived_from<T, Component>
Json inspectValue(const T* component) {
  return inspectComponentRef(component);
}

// A narrow interface that components implement so that a lower layer can hold one without
// knowing its type: it names itself in `kInterfaceName`, and a field of its pointer type
// takes any component that implements it. It prints as the component's type name.
template <class T>
concept ComponentInterface =
    std::is_polymorphic_v<T> && !std::derived_from<T, Component> && requires { T::kInterfaceName; };

template <ComponentInterface T>
Json inspectValue(const T* implementation) {
  return inspectComponentRef(dynamic_cast<const Component*>(implementation));
}

template <class T>
Json inspectValue(const std::vector<T>& values) {
  Json out = Json::array();
  for (const auto& value : values) out.push_back(inspectValue(value));
  return out;
}

inline Json inspectValue(const std::vector<bool>& values) {
  Json out = Json::array();
  for (bool value : values) out.push_back(value);
  return out;
}

template <class T>
Json inspectValue(const std::optional<T>& value) {
  return value ? inspectValue(*value) : Json(nullptr);
}

// The `element NAME` view of an element.
Json describeElement(const Element& element);

}  // namespace coinrig::runtime
