/*
 * Drives one real recording from start to stop and logs each stage, when an environment variable
 * asks for it. The run has a thread of its own, so its waits do not hold up the caller. Reports
 * are built from the overlay window, the shared level counters and the stop result, and the
 * process then exits or keeps running as the environment says.
 */
#include "app/self_test.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "app/state_lookup.h"
#include "framework/window.h"
#include "managers/level_meter.h"
#include "managers/recording_start.h"
#include "managers/recording_stop.h"
#include "overlay/overlay_panel.h"
#include "util/log.h"

namespace talvero::app {

namespace {

using std::chrono::milliseconds;

void report(const std::string& text) { util::log_line("[self-test] " + text); }

// The match is exact: an unset variable, "01" or "TRUE" does not equal "1" or "true".
bool env_is(const char* name, std::string_view expected) {
  const char* value = std::getenv(name);
  return value && value == expected;
}

// Each query can fail by itself: a failed position or size reads "unknown", and a failed
// visibility query reads false.
std::string overlay_report(const framework::AppHandle& app) {
  auto window = app.get_window(overlay::kOverlayLabel);
  if (!window) return "overlay window missing";
  auto visible = window->is_visible();
  auto position = window->outer_position();
  auto size = window->outer_size();
  std::string position_text =
      position ? std::to_string(position.value().x) + "," + std::to_string(position.value().y) : "unknown";
  std::string size_text =
      size ? std::to_string(size.value().width) + "x" + std::to_string(size.value().height) : "unknown";
  return std::string("overlay window exists visible=") + (visible && visible.value() ? "true" : "false") +
         " position=" + position_text + " size=" + size_text;
}

// The peak is cut to three decimals, so 0.12345 is logged as 0.123.
std::string level_report() {
  auto& counters = managers::mic_level_diagnostics();
  char peak[64];
  std::snprintf(peak, sizeof peak, "%.3f", static_cast<double>(counters.peak()));
  return "mic level events=" + std::to_string(counters.events.load()) +
         " nonzero=" + std::to_string(counters.nonzero.load()) + " max=" + peak;
}

// There are three outcomes: the stop failed, it succeeded with nothing being recorded, or it
// returned captured audio.
std::string stop_report(const util::Result<std::optional<managers::CapturedAudio>>& stopped) {
  if (!stopped) return "recording stop failed: " + stopped.error();
  if (!stopped.value()) return "stop returned no active recording";
  const auto& capture = *stopped.value();
  return "recording stopped samples=" + std::to_string(capture.samples.size()) +
         " sample_rate=" + std::to_string(capture.sample_rate) +
         " mic=" + capture.microphone_name.value_or("unknown microphone");
}

}  // namespace

void wait_in_full(milliseconds duration) {
  // sleep_for resumes an interrupted sleep for the time that remains.
  std::this_thread::sleep_for(duration);
}

// One leading plus is dropped because from_chars does not accept it, so "+1500" gives 1500. An
// empty text, "-5", "++5" and "15s" all give the default.
std::uint64_t parse_hold_ms(const char* value) {
  if (!value) return kDefaultSelfTestHoldMs;
  std::string_view text(value);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return kDefaultSelfTestHoldMs;
  std::uint64_t parsed = 0;
  // The text is all digits by now, so overflow is the one error left: twenty nines exceed 64 bits
  // and give the default.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  (void)end;
  return error == std::errc() ? parsed : kDefaultSelfTestHoldMs;
}

// Blocks for the whole run, so it must not be called on the thread that runs the event loop. The
// waits go through `wait`, so a caller can replace real sleeping.
void run_recording_self_test(const framework::AppHandle& app, std::uint64_t hold_ms, const SelfTestWait& wait) {
  wait(milliseconds(1000));
  auto manager = get_audio_manager(app);
  if (!manager) {
    // Managed before the loop runs, so this is a start-up fault.
    report("recording start failed: state() called before manage() for AudioRecordingManager");
    app.exit(1);
    return;
  }
  report("starting recording");
  if (auto started = managers::start_recording_session(app, *manager, managers::TriggerSource::SelfTest); !started) {
    report("recording start failed: " + started.error());
    app.exit(1);
    return;
  }
  report("recording start returned ok");

  wait(milliseconds(350));
  report(overlay_report(app));

  // Held to what a steady-clock sleep can count; no run holds that long.
  constexpr auto kLongestHold = std::chrono::duration_cast<milliseconds>(std::chrono::nanoseconds::max()).count();
  // The cap is 9223372036854 ms, the nanosecond limit divided by a million; a longer hold would
  // overflow when converted to nanoseconds. Zero skips the wait.
  if (hold_ms > 0) wait(milliseconds(static_cast<milliseconds::rep>(std::min<std::uint64_t>(hold_ms, kLongestHold))));
  report(level_report());

  // The outcome is only logged: exit status 1 is used for a failed start, not for a failed stop.
  report(stop_report(managers::stop_recording_session(app, *manager)));

  wait(milliseconds(1000));
  if (env_is("TLV_SELF_TEST_RECORDING_EXIT", "1") || env_is("CI", "true")) {
    app.exit(0);
    return;
  }
  report("completed; leaving app running. Set TLV_SELF_TEST_RECORDING_EXIT=1 to exit automatically.");
}

void start_recording_self_test_if_asked(const framework::AppHandle& app) {
  if (!env_is("TLV_SELF_TEST_RECORDING", "1")) return;
  // The hold time is read before the thread starts. The thread is detached and outlives this call,
  // so it takes the handle and the number by value.
  std::uint64_t hold_ms = parse_hold_ms(std::getenv("TLV_SELF_TEST_RECORDING_HOLD_MS"));
  try {
    std::thread([app, hold_ms] { run_recording_self_test(app, hold_ms); }).detach();
  } catch (const std::system_error& error) {
    // std::thread throws when the system cannot make a thread; the application then goes on
    // without the self-test.
    util::log_line(std::string("failed to start the recording self-test: ") + error.what());
  }
}

}  // namespace talvero::app
