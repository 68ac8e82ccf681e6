#pragma once
// An accessibility answer set by the test (trusted unless told otherwise).

#include <atomic>

#include "platform/accessibility_trust.h"

namespace talvero::platform::fake {

class FakeAccessibilityTrust final : public AccessibilityTrust {
 public:
  void set(bool trusted) { trusted_ = trusted; }
  bool is_trusted() override { return trusted_; }

 private:
  std::atomic<bool> trusted_ = true;
};

}  // namespace talvero::platform::fake
