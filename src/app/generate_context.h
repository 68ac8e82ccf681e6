#pragma once
// The application's fixed configuration: identity, the configured main
// window, and the access rules for framework operations called by pages.

#include <string_view>

#include "framework/context.h"

namespace talvero::app {

inline constexpr std::string_view kProductName = "Talvero";
inline constexpr std::string_view kVersion = "1.4.7";
inline constexpr std::string_view kIdentifier = "com.talverohq.desktop";
inline constexpr std::string_view kPackageName = "talvero";

inline constexpr std::string_view kMainWindowLabel = "main";

// The configured "main" window entry; `reveal_main_window` re-creates the
// window from it after it was closed.
framework::WindowConfig main_window_config();

// The whole context: identity, the one configured window, the access rules for
// pages of the "main" and "recording_overlay" windows, the embedded front end
// and the default window icon.
framework::Context generate_context();

}  // namespace talvero::app
