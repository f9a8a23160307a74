#pragma once

#include "coinrig/runtime/Inspect.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::persistence {

// How a snapshot record prints in `inspect`: its members by name.
template <class R>
  requires requires { R::kClassName; }
runtime::Json inspectValue(const R& record) {
  runtime::Json out = runtime::Json::object();
  auto member = [&](std::string_view name, auto pointer) {
    out[std::string(name)] = runtime::inspectValue(record.*pointer);
  };
  R::members(member);
  return out;
}

}  // namespace coinrig::persistence
