#pragma once
// The permission commands: the Accessibility and microphone status, each a
// `PermissionStatus` {supported, granted, status, message}. None asks the
// system for a prompt.

#include <string_view>

#include "commands/command_context.h"
#include "platform/accessibility_trust.h"
#include "util/json.h"

namespace talvero::commands {

// On Linux the trust means an X11 session with XTest and XInput2; a
// Wayland-only session is never trusted.
inline constexpr std::string_view kAccessibilityDeniedText =
    "Talvero needs an X11 session with the XTest and XInput2 extensions to insert dictated text into other apps.";

// Granted with message "" when `trust` says so; "denied" with the text above
// otherwise, and when there is no trust check at all.
util::Json accessibility_permission_status(platform::AccessibilityTrust* trust);

// `get_accessibility_status` and `request_accessibility_permission`.
CommandResult get_accessibility_status(CommandContext& context);
// The microphone's status, as `get_microphone_status` answers it.
void request_microphone_permission(CommandContext context, framework::Responder responder);  // a task

}  // namespace talvero::commands
