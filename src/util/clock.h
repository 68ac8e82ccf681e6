#pragma once
// The one clock of the application: steady time for the time rules and
// timers, wall time for what is stored or sent. The product reads the system;
// tests move a manual clock by hand, and the headless main loop runs its
// timers on that same clock, so one `advance` moves everything a test sees.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace talvero::util {

using SteadyTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual SteadyTime steady_now() const = 0;
  virtual WallTime wall_now() const = 0;
};

class SystemClock final : public Clock {
 public:
  SteadyTime steady_now() const override { return std::chrono::steady_clock::now(); }
  WallTime wall_now() const override { return std::chrono::system_clock::now(); }
};

// The system clock, for code that runs without an application to ask.
std::shared_ptr<const Clock> system_clock();

// Milliseconds since the Unix epoch; 0 for a time before 1970.
std::uint64_t unix_ms(WallTime time);

// Starts at fixed instants (steady: one hour after the steady epoch; wall:
// 2026-01-01T00:00:00Z) and moves only through `advance` and `set_wall_time`.
class ManualClock final : public Clock {
 public:
  // Work due at instants of this clock (the headless main loop's timers).
  class Timers {
   public:
    // The instant the earliest pending timer is due at, if any.
    virtual std::optional<SteadyTime> next_due() const = 0;
    // Removes that earliest timer and runs it; returns once it has run.
    virtual void run_next() = 0;

   protected:
    ~Timers() = default;
  };

  SteadyTime steady_now() const override;
  WallTime wall_now() const override;

  // Moves both times forward. With timers attached, time stops at each due
  // timer in turn (ties in the order they were set) while it runs, so a timer
  // set by a running one and due within `by` runs in this call too. Not to be
  // called from the thread that runs the timers.
  void advance(std::chrono::nanoseconds by);
  // Pins the wall time (ids and timestamps); steady time is not touched.
  void set_wall_time(WallTime time);

  // One set of timers at a time; `detach` waits for a running `advance`.
  void attach(Timers& timers);
  void detach(Timers& timers);

 private:
  void move_by(std::chrono::nanoseconds by);

  std::atomic<std::int64_t> steady_ns_{std::chrono::nanoseconds(std::chrono::hours(1)).count()};
  std::atomic<std::int64_t> wall_ns_{std::chrono::nanoseconds(std::chrono::milliseconds(1767225600000)).count()};
  std::mutex advance_mutex_;
  Timers* timers_ = nullptr;  // guarded by advance_mutex_
};

}  // namespace talvero::util
