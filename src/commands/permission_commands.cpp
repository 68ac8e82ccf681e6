/*
 * Answers the accessibility status from the application's trust object, and passes the microphone
 * request, responder included, on to the body that reports microphone status.
 */
#include "commands/permission_commands.h"

#include <memory>

#include "commands/audio_commands.h"

namespace talvero::commands {

util::Json accessibility_permission_status(platform::AccessibilityTrust* trust) {
  // The pointer is tested first, so a missing trust object reads as denied and is never
  // dereferenced.
  bool granted = trust && trust->is_trusted();
  return util::Json{{"supported", true},
                    {"granted", granted},
                    {"status", granted ? "granted" : "denied"},
                    {"message", granted ? std::string_view() : kAccessibilityDeniedText}};
}

CommandResult get_accessibility_status(CommandContext& context) {
  auto trust = context.app.state<platform::AccessibilityTrust>();
  return accessibility_permission_status(trust.get());
}

void request_microphone_permission(CommandContext context, framework::Responder responder) {
  get_microphone_status(std::move(context), std::move(responder));
}

}  // namespace talvero::commands
