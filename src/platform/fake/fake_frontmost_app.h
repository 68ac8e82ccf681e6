/*
 * Holds one optional application under a mutex, so a test can replace or clear it while another
 * thread queries and gets a copy of the latest value.
 */
#pragma once
// A frontmost application set by the test.

#include <mutex>

#include "platform/frontmost_app.h"

namespace talvero::platform::fake {

class FakeFrontmostApp final : public FrontmostAppProvider {
 public:
  void set(std::optional<FrontmostApp> app) {
    std::lock_guard lock(mutex_);
    app_ = std::move(app);
  }
  std::optional<FrontmostApp> query() override {
    std::lock_guard lock(mutex_);
    return app_;
  }

 private:
  std::mutex mutex_;
  std::optional<FrontmostApp> app_;
};

}  // namespace talvero::platform::fake
