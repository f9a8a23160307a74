/*
 * Declares the platform identifiers and their conversion to and from text, where parsing may yield
 * nothing.
 */
#pragma once

#include <optional>
#include <string_view>

namespace coinrig::platform {

enum class PlatformId { Android, IOS, Other };

// "android", "ios", "other".
std::optional<PlatformId> parsePlatformId(std::string_view text);
std::string_view platformName(PlatformId id);

}  // namespace coinrig::platform
