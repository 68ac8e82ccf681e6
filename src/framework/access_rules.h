#pragma once
// The framework operations that pages may call, and the check applied to
// every such call. Operations are named "<module>|<operation>"; a page sends
// them as commands with the "plugin:" prefix ("plugin:event|listen").

#include <string_view>

#include "framework/context.h"

namespace talvero::framework {

inline constexpr std::string_view kFrameworkCommandPrefix = "plugin:";

// The application's rules: windows "main" and "recording_overlay", local pages
// only, and the allowed operations of every framework module.
AccessRules page_access_rules();

// Allowed when the operation is listed, the window is covered and (when the
// rules ask for it) the page is one of ours.
bool is_operation_allowed(const AccessRules& rules, std::string_view operation,
                          std::string_view window_label, bool local_page);

}  // namespace talvero::framework
