#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "coinrig/runtime/Element.h"
#include "coinrig/runtime/Inspect.h"
#include "coinrig/runtime/Math.h"

namespace coinrig::runtime {

class Screen;
class Component;

// A mistake in authored screen data: the file and the place inside it, and what is wrong.
class ScreenDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What reading one authored value needs: the screen to resolve names in, and where in the
// file the value stands, for the error.
class WireContext {
 public:
  WireContext(Screen& screen, std::string file) : screen_(screen), file_(std::move(file)) {}

  Screen& screen() const { return screen_; }
  [[noreturn]] void fail(std::string_view message) const;
  void push(std::string_view segment);
  void pop();
  std::string where() const;
  // The place as one text ("root/children/2"), for a later `setPlace`: cheaper to keep than
  // the path, as the loader keeps one per component, tap and scroll view.
  std::string place() const;
  // The same, appended to `out`.
  void appendPlace(std::string& out) const;
  void setPlace(std::string_view place);
  std::size_t depth() const { return depth_; }
  // The last segment, for the loader to name the element it stands at.
  std::string& last() { return path_[depth_ - 1]; }

  // An element by its name; "null" is only allowed where `allowNull`.
  Element* element(const nlohmann::json& value, bool allowNull = false) const;
  // A component by "Type" (the one of that type) or "ELEMENT/Type".
  Component* component(const nlohmann::json& value) const;
  // The same for a name or an address already known to be a string.
  Element* elementNamed(std::string_view name) const;
  Component* componentAddressed(std::string_view address) const;

 private:
  std::size_t placeSize() const;

  Screen& screen_;
  std::string file_;
  // Segments past `depth_` are kept for their buffers: the loader pushes and pops one per
  // key it reads, and most of them then allocate nothing.
  std::vector<std::string> path_;
  std::size_t depth_ = 0;
};

// Reading authored field values. Game types may add overloads in their own namespace.
void readAuthored(const nlohmann::json& value, bool& out, WireContext& ctx);
void readAuthored(const nlohmann::json& value, std::int32_t& out, WireContext& ctx);
void readAuthored(const nlohmann::json& value, float& out, WireContext& ctx);
void readAuthored(const nlohmann::json& value, double& out, WireContext& ctx);
void readAuthored(const nlohmann::json& value, std::string& out, WireContext& ctx);
void readAuthored(const nlohmann::json& value, Vec3& out, WireContext& ctx);
void readAuthored(const nlohmann::json& value, Color& out, WireContext& ctx);
void readAuthored(const nlohmann::json& value, Element*& out, WireContext& ctx);
void readAuthored(const nlohmann::json& value, Label*& out, WireContext& ctx);
void readAuthored(const nlohmann::json& value, Image*& out, WireContext& ctx);
void readAuthored(const nlohmann::json& value, Animation*& out, WireContext& ctx);
void readAuthored(const nlohmann::json& value, SoundSource*& out, WireContext& ctx);
void readAuthored(const nlohmann::json& value, ScrollView*& out, WireContext& ctx);

std::string_view componentTypeName(const Component& component);

template <class T>
  requires std::derived_from<T, Component>
void readAuthored(const nlohmann::json& value, T*& out, WireContext& ctx) {
  Component* found = ctx.component(value);
  out = dynamic_cast<T*>(found);
  if (out == nullptr) {
    ctx.fail("'" + value.get<std::string>() + "' is a " + std::string(componentTypeName(*found)) +
             ", not a " + std::string(T::kTypeName));
  }
}

// The same checked cast for a field that holds an interface instead of a component type.
template <ComponentInterface T>
void readAuthored(const nlohmann::json& value, T*& out, WireContext& ctx) {
  Component* found = ctx.component(value);
  out = dynamic_cast<T*>(found);
  if (out == nullptr) {
    ctx.fail("'" + value.get<std::string>() + "' is a " + std::string(componentTypeName(*found)) +
             ", not a " + std::string(T::kInterfaceName));
  }
}

// Expands "cpu_{0..49}" to cpu_0 ... cpu_49; other strings stand for themselves.
std::vector<std::string> expandNameRange(std::string_view text);

template <class T>
void readAuthored(const nlohmann::json& value, std::vector<T>& out, WireContext& ctx) {
  if (!value.is_array()) ctx.fail("expected an array");
  out.clear();
  out.reserve(value.size());
  std::size_t index = 0;
  nlohmann::json one = std::string();  // each name of a range in turn, in one string
  for (const auto& item : value) {
    std::vector<std::string> names;
    if constexpr (std::is_pointer_v<T>) {
      if (item.is_string()) names = expandNameRange(item.template get_ref<const std::string&>());
    }
    if (names.size() > 1) {
      out.reserve(out.size() + names.size());
      for (auto& name : names) {
        ctx.push(std::to_string(index++));
        T element{};
        one.template get_ref<std::string&>().swap(name);
        readAuthored(one, element, ctx);
        out.push_back(element);
        ctx.pop();
      }
      continue;
    }
    ctx.push(std::to_string(index++));
    T element{};
    readAuthored(item, element, ctx);
    out.push_back(element);
    ctx.pop();
  }
}

}  // namespace coinrig::runtime
