#pragma once
// A frontmost application set by the test; counts the queries.

#include <atomic>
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
    ++queries_;
    std::lock_guard lock(mutex_);
    return app_;
  }
  int queries() const { return queries_; }

 private:
  std::mutex mutex_;
  std::optional<FrontmostApp> app_;
  std::atomic<int> queries_{0};
};

}  // namespace talvero::platform::fake
