#pragma once
// The monotonic clock behind the recording's time rules (the 300 ms minimum,
// the 60 ms speech checks, the 45 ms level-meter throttle). The product uses
// the steady clock; tests move a manual one by hand.

#include <atomic>
#include <chrono>

namespace talvero::managers {

using Instant = std::chrono::steady_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
};

class SystemClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
};

// Starts at an arbitrary fixed instant and moves only through `advance`.
class ManualClock final : public Clock {
 public:
  Instant now() const override { return Instant(std::chrono::nanoseconds(nanos_.load())); }
  void advance(std::chrono::nanoseconds by) { nanos_ += by.count(); }

 private:
  std::atomic<std::int64_t> nanos_{std::chrono::nanoseconds(std::chrono::hours(1)).count()};
};

}  // namespace talvero::managers
