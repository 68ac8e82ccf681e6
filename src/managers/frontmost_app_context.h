#pragma once
// The frontmost application remembered when a recording starts.

#include <optional>
#include <string>
#include <string_view>

#include "managers/audio_recording_manager.h"
#include "platform/frontmost_app.h"

namespace talvero::managers {

inline constexpr std::size_t kAppNameMaxChars = 240;

// Trimmed of Unicode white space and cut to its first 240 scalar values;
// none when nothing is left.
std::optional<std::string> truncate_app_name(std::string_view text);

// None when the provider knows no application, or neither field is left.
std::optional<FrontAppContext> get_frontmost_app_context(platform::FrontmostAppProvider* provider);

}  // namespace talvero::managers
