#pragma once
// The built application on a private desktop (X server with a window manager,
// D-Bus with a keyring, a sound server whose null sink feeds the default
// microphone; see with_private_desktop.sh and its siblings), signed in from
// the keychain against a fake backend, with a text field of another process
// holding the focus. Each test writes the store, starts the application,
// presses keys by keycode and plays sound into the microphone.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "desktop/road/child_process.h"
#include "desktop/road/x_desktop.h"
#include "support/fake_backend/fake_backend.h"
#include "util/json.h"

namespace talvero::testing {

// Plays a file to the default sink. A short latency: by default the player
// buffers about two seconds, and the null sink then hands the microphone its
// sound in blocks that long, so a short recording would get none of it; much
// shorter, and the player underruns on a loaded machine and sound is skipped.
inline constexpr const char* kPlayer = "paplay --latency-msec=100";

class RoadFixture : public ::testing::Test {
 protected:
  // Generous: the first start of a web view under a software renderer is slow.
  static constexpr std::chrono::seconds kDeadline{60};

  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The store: signed in with onboarding done in the cached state, launch at
  // login off; `change` edits the settings.
  void write_store(const std::function<void(util::Json& settings)>& change);
  // Starts the application; returns once the fake saw the keychain's refresh
  // token at POST "/auth/refresh", GET "/me" and the main window is up.
  // `until_window` false: the requests alone (a run that may end by itself).
  void start_app(const Environment& extra = {}, bool until_window = true);
  // The text field of another process, holding the focus; `wm_class`
  // ("instance,Class") names it as another program would.
  void start_helper(const std::string& wm_class = "");
  // The three above, for a dictation into the helper.
  void start_for_dictation(const std::function<void(util::Json& settings)>& change);

  // Holds Right Control until a recording shows. The first presses may come
  // before the shortcut is registered; each unanswered one is let go again.
  void hold_shortcut_until_recording();
  // Plays a WAV file into the microphone, to its end.
  void play(const std::filesystem::path& wav);
  // The sound's tail is still on its way through the sound server when the
  // player ends: the key stays down this much longer, as a user's would.
  static void hold_past_the_end();
  // Right Control held while `wav` plays, then released.
  void dictate_holding_right_control(const std::filesystem::path& wav);
  bool overlay_viewable() { return desktop->viewable_window(kOverlayTitle).has_value(); }
  bool wait_for_overlay(bool viewable, std::chrono::milliseconds deadline = kDeadline);
  // Waits for the helper's field to hold exactly `text`.
  bool wait_for_field(const std::string& text, std::chrono::milliseconds deadline = kDeadline);
  bool wait_for_app_line(const std::string& prefix, std::chrono::milliseconds deadline = kDeadline);
  // Checks `condition` every 20 ms until it holds or the deadline passed.
  static bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kDeadline);

  static std::filesystem::path speech_wav() { return assets() / "speech.wav"; }
  // The synthetic models' audio code for "hello, world", at the sound
  // server's own rate (nothing resamples it before the application).
  static std::filesystem::path hello_world_wav() { return assets() / "hello-world.wav"; }
  std::filesystem::path data_dir() const;

  static constexpr const char* kOverlayTitle = "Recording";
  static constexpr const char* kSeededRefreshToken = "road-refresh-1";

  FakeBackend backend;
  std::unique_ptr<XDesktop> desktop;
  std::unique_ptr<ChildProcess> app;
  std::unique_ptr<ChildProcess> helper;

 private:
  static std::filesystem::path assets();
  void skip_or_fail_held_socket();
};

// The signed-in account the fake answers with; its profile finished onboarding.
util::Json road_account();

}  // namespace talvero::testing
