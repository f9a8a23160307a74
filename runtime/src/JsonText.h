#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace coinrig::runtime {

// Reads JSON text into `out` as nlohmann::json::parse does (the same values, the same kinds
// of number, the last of a repeated key), several times faster on the screen files. It
// takes only what it is sure of: for any mistake, a byte order mark, a \u escape, a number
// it cannot read exactly or nesting deeper than `maxDepth` it returns false, `out` left
// unspecified, and the caller asks nlohmann, whose verdict and message then stand.
bool readJsonText(std::string_view text, nlohmann::json& out, std::size_t maxDepth);

}  // namespace coinrig::runtime
