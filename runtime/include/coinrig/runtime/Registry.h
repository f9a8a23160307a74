/*
 * Turns each component type's one `describe` list into a table of type-erased functions, so that
 * code holding only a `Component&` can fill fields, print them and call operations by name. Adding
 * a type runs its `describe` against a builder, which appends one entry per declaration to a
 * `TypeInfo`; the finished table is then stored under the type's name. The closures cast back to
 * the concrete type without a check, so a table may only be used on components of its own type.
 */
#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "coinrig/runtime/Component.h"
#include "coinrig/runtime/Inspect.h"
#include "coinrig/runtime/ScreenData.h"

namespace coinrig::runtime {

// The argument a binding passes to an operation.
enum class ArgKind { None, Element, Bool, Int, Float, String };
using BoundArg = std::variant<std::monostate, Element*, bool, std::int32_t, float, std::string>;

enum class FieldKind {
  State,     // the component's own; shown by the inspector, never authored
  Authored,  // must be given by the screen data
  Optional,  // may be given by the screen data; otherwise keeps its initial value
};

// `read` is null for a `State` field, so look at `kind` before calling it; `inspect` is set for
// all three kinds.
struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::State;
  std::function<void(Component&, const nlohmann::json&, WireContext&)> read;
  std::function<Json(const Component&)> inspect;
};

// `call` expects the variant to hold the alternative that `arg` names: an `Int` operation given a
// float throws `std::bad_variant_access`. With `None` the argument is ignored.
struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const BoundArg&)> call;
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;

  const FieldInfo* field(std::string_view fieldName) const;
  const OpInfo* op(std::string_view opName) const;
};

namespace detail {

// The assertion depends on `A`, so it fires only when an operation with an unsupported argument
// type is described.
template <class A>
constexpr ArgKind argKindOf() {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, Element*>) return ArgKind::Element;
  else if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
  else if constexpr (std::is_same_v<D, std::int32_t>) return ArgKind::Int;
  else if constexpr (std::is_same_v<D, float>) return ArgKind::Float;
  else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
    return ArgKind::String;
  else static_assert(sizeof(A) == 0, "unsupported operation argument type");
}

template <class A>
decltype(auto) argValue(const BoundArg& arg) {
  using D = std::remove_cvref_t<A>;
  // The view points into the string held by `arg`, so an operation that keeps the text must copy
  // it.
  if constexpr (std::is_same_v<D, std::string_view>) return std::string_view(std::get<std::string>(arg));
  else return std::get<D>(arg);
}

// Builds a TypeInfo from a component's static `describe`.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M, class C>
  void state(std::string_view name, M C::*member) {
    // For an inherited member `C` is deduced as the base class that declares it, hence a base
    // check instead of requiring `T` itself.
    static_assert(std::is_base_of_v<C, T>);
    info_.fields.push_back({std::string(name), FieldKind::State, nullptr, inspector(member)});
  }
  template <class M, class C>
  void authored(std::string_view name, M C::*member) {
    add(name, FieldKind::Authored, member);
  }
  template <class M, class C>
  void optional(std::string_view name, M C::*member) {
    add(name, FieldKind::Optional, member);
  }
  template <class C>
  void op(std::string_view name, void (C::*fn)()) {
    static_assert(std::is_base_of_v<C, T>);
    info_.ops.push_back({std::string(name), ArgKind::None,
                         [fn](Component& c, const BoundArg&) { (static_cast<T&>(c).*fn)(); }});
  }
  template <class C, class A>
  void op(std::string_view name, void (C::*fn)(A)) {
    static_assert(std::is_base_of_v<C, T>);
    info_.ops.push_back({std::string(name), argKindOf<A>(), [fn](Component& c, const BoundArg& arg) {
                           (static_cast<T&>(c).*fn)(argValue<A>(arg));
                         }});
  }

 private:
  template <class M, class C>
  static std::function<Json(const Component&)> inspector(M C::*member) {
    return [member](const Component& c) { return inspectValue(static_cast<const T&>(c).*member); };
  }
  template <class M, class C>
  void add(std::string_view name, FieldKind kind, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    info_.fields.push_back(
        {std::string(name), kind,
         [member](Component& c, const nlohmann::json& value, WireContext& ctx) {
           readAuthored(value, static_cast<T&>(c).*member, ctx);
         },
         inspector(member)});
  }

  // Needed only while `describe` runs: the stored closures capture the member pointer, not the
  // builder, so the table can be moved afterwards.
  TypeInfo& info_;
};

}  // namespace detail

// Every component type the screens may name.
class ComponentRegistry {
 public:
  template <class T>
    requires std::derived_from<T, Component>
  void add() {
    TypeInfo info;
    info.name = std::string(T::kTypeName);
    info.create = [] { return std::make_unique<T>(); };
    detail::TypeBuilder<T> builder(info);
    T::describe(builder);
    // A second type with the same name replaces the first one's table.
    types_.insert_or_assign(info.name, std::move(info));
  }

  const TypeInfo* find(std::string_view name) const;

 private:
  // Map nodes stay put, so a pointer from `find` survives later additions. `std::less<>` permits
  // lookup by `string_view` without building a string.
  std::map<std::string, TypeInfo, std::less<>> types_;
};

}  // namespace coinrig::runtime
