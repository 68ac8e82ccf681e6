#pragma once
// The recording self-test for scripted runs: with TLV_SELF_TEST_RECORDING=1
// the application records once on a thread of its own and reports each step
// as one "[self-test] ..." line on standard error. A refused start ends the
// process with 1; a finished run ends it with 0 when CI is "true" or
// TLV_SELF_TEST_RECORDING_EXIT is "1", and otherwise leaves it running.

#include <chrono>
#include <cstdint>
#include <functional>

#include "framework/app_handle.h"

namespace talvero::app {

inline constexpr std::uint64_t kDefaultSelfTestHoldMs = 1200;

// Waits the whole time given. Tests hand in one that only records.
using SelfTestWait = std::function<void(std::chrono::milliseconds)>;
void wait_in_full(std::chrono::milliseconds duration);

// TLV_SELF_TEST_RECORDING_HOLD_MS: an optional "+" and one or more decimal
// digits that fit in 64 bits; anything else (or none) gives 1200.
std::uint64_t parse_hold_ms(const char* value);

// The timeline: wait 1 s, start ("self-test"), wait 350 ms, the overlay
// report, hold, the level counters, stop, wait 1 s, then exit or the
// "completed" line.
void run_recording_self_test(const framework::AppHandle& app, std::uint64_t hold_ms,
                             const SelfTestWait& wait = wait_in_full);

// The setup hook's last step: when TLV_SELF_TEST_RECORDING is exactly "1",
// a detached thread runs the test with the hold read from the environment.
void start_recording_self_test_if_asked(const framework::AppHandle& app);

}  // namespace talvero::app
