#pragma once
// Trusted when an X display opens that has XInput 2.1 or later (to watch the
// keys) and XTest (to post them).

#include "platform/accessibility_trust.h"

namespace talvero::platform::linux_x11 {

class X11AccessibilityTrust final : public AccessibilityTrust {
 public:
  bool is_trusted() override;
};

}  // namespace talvero::platform::linux_x11
