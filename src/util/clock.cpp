/*
 * Supplies the shared system clock, the conversion to epoch milliseconds and a hand-moved clock
 * that runs attached timers as it reaches them. The manual times are atomics, read without the
 * mutex that `advance`, `attach` and `detach` share.
 */
#include "util/clock.h"

#include <algorithm>

namespace talvero::util {

std::shared_ptr<const Clock> system_clock() {
  static const auto clock = std::make_shared<const SystemClock>();
  return clock;
}

std::uint64_t unix_ms(WallTime time) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

SteadyTime ManualClock::steady_now() const { return SteadyTime(std::chrono::nanoseconds(steady_ns_.load())); }

WallTime ManualClock::wall_now() const {
  return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::nanoseconds(wall_ns_.load())));
}

void ManualClock::move_by(std::chrono::nanoseconds by) {
  steady_ns_ += by.count();
  wall_ns_ += by.count();
}

void ManualClock::advance(std::chrono::nanoseconds by) {
  std::lock_guard lock(advance_mutex_);
  // A negative `by` counts as zero: time stays put, but timers already due still run.
  const SteadyTime target = steady_now() + std::max(by, std::chrono::nanoseconds{0});
  while (timers_ != nullptr) {
    const std::optional<SteadyTime> due = timers_->next_due();
    if (!due || *due > target) break;
    // An overdue timer never moves time back. Advancing 10 ms with timers due at +4 and +12 moves
    // 4, runs the first, then moves 6.
    if (*due > steady_now()) move_by(*due - steady_now());
    timers_->run_next();
  }
  if (target > steady_now()) move_by(target - steady_now());
}

void ManualClock::set_wall_time(WallTime time) {
  wall_ns_ = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

void ManualClock::attach(Timers& timers) {
  std::lock_guard lock(advance_mutex_);
  timers_ = &timers;
}

void ManualClock::detach(Timers& timers) {
  std::lock_guard lock(advance_mutex_);
  if (timers_ == &timers) timers_ = nullptr;
}

}  // namespace talvero::util
