#pragma once
// Whether this process may watch the session's keys and post key events
// (the accessibility permission of the hotkey layer and of the permission
// commands).

namespace talvero::platform {

class AccessibilityTrust {
 public:
  virtual ~AccessibilityTrust() = default;
  virtual bool is_trusted() = 0;
};

}  // namespace talvero::platform
