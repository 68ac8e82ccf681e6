/*
 * Checks the conversion to Unix milliseconds, the system clock, and a clock moved by hand. The
 * last tests attach a small timer queue to the manual clock: advance() asks it for the next due
 * instant and runs what falls inside the step, while the queue notes the time it sees.
 */
#include "util/clock.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace talvero::util {
namespace {

using namespace std::chrono;

TEST(UnixMs, FromWallTime) {
  EXPECT_EQ(unix_ms(WallTime(milliseconds(1700000000123))), 1700000000123u);
  EXPECT_EQ(unix_ms(WallTime(milliseconds(0))), 0u);
  // Answers 0 instead of wrapping round to a huge unsigned number.
  EXPECT_EQ(unix_ms(WallTime(milliseconds(-5))), 0u);  // before 1970
}

TEST(SystemClock, ReadsTheSystemTimes) {
  const auto wall_before = system_clock::now();
  const auto steady_before = steady_clock::now();
  const auto clock = util::system_clock();
  EXPECT_GE(clock->wall_now(), wall_before);
  EXPECT_GE(clock->steady_now(), steady_before);
}

TEST(ManualClock, MovesOnlyByHand) {
  ManualClock clock;
  const SteadyTime steady = clock.steady_now();
  const WallTime wall = clock.wall_now();
  EXPECT_EQ(unix_ms(wall), 1767225600000u);
  clock.advance(milliseconds(250));
  EXPECT_EQ(clock.steady_now() - steady, milliseconds(250));
  EXPECT_EQ(clock.wall_now() - wall, milliseconds(250));
  clock.advance(milliseconds(-10));  // never backwards
  EXPECT_EQ(clock.steady_now() - steady, milliseconds(250));

  // Setting the wall time leaves the steady time alone, so elapsed times survive a jump of the
  // calendar clock.
  clock.set_wall_time(WallTime(milliseconds(42)));
  EXPECT_EQ(unix_ms(clock.wall_now()), 42u);
  EXPECT_EQ(clock.steady_now() - steady, milliseconds(250));
}

// Timers keyed by due instant; running one may set another.
class RecordingTimers final : public ManualClock::Timers {
 public:
  explicit RecordingTimers(ManualClock& clock) : clock_(clock) {}
  std::optional<SteadyTime> next_due() const override {
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first;
  }
  void run_next() override {
    auto next = timers_.begin();
    auto name = next->second;
    // Taken out before anything new is set, so the queue no longer holds the running timer when
    // "chain" adds another.
    timers_.erase(next);
    // Notes the clock's time during the run, which shows that the clock stands at the due instant
    // and not yet at the end of the step.
    ran.push_back(name + "@" + std::to_string(duration_cast<milliseconds>(clock_.steady_now() - start).count()));
    if (name == "chain") set(milliseconds(30), "chained");
  }
  void set(milliseconds delay, std::string name) { timers_.emplace(clock_.steady_now() + delay, std::move(name)); }

  SteadyTime start;
  std::vector<std::string> ran;

 private:
  ManualClock& clock_;
  std::multimap<SteadyTime, std::string> timers_;
};

TEST(ManualClock, AdvanceRunsAttachedTimersAtTheirInstants) {
  ManualClock clock;
  RecordingTimers timers(clock);
  timers.start = clock.steady_now();
  clock.attach(timers);
  timers.set(milliseconds(100), "late");
  timers.set(milliseconds(20), "chain");
  timers.set(milliseconds(500), "beyond");

  clock.advance(milliseconds(100));
  // "chain" runs at 20 and sets a timer 30 ms later, at 50, still inside the same step. "late" is
  // due exactly at the end, 100, and counts as due; "beyond" at 500 does not.
  EXPECT_EQ(timers.ran, (std::vector<std::string>{"chain@20", "chained@50", "late@100"}));
  EXPECT_EQ(clock.steady_now() - timers.start, milliseconds(100));

  clock.detach(timers);
  clock.advance(milliseconds(1000));
  EXPECT_EQ(timers.ran.size(), 3u);  // detached: "beyond" stays pending
}

}  // namespace
}  // namespace talvero::util
