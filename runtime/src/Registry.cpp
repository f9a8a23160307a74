/*
 * Looks up fields, operations and component types by name, giving a pointer to the stored entry or
 * nullptr; fields and operations are scanned in order, so the first match wins.
 */
#include "coinrig/runtime/Registry.h"

namespace coinrig::runtime {

const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view opName) const {
  for (const auto& o : ops)
    if (o.name == opName) return &o;
  return nullptr;
}

const TypeInfo* ComponentRegistry::find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

}  // namespace coinrig::runtime
