// The desktop's audio layer as users change things under it, against a
// private PulseAudio server: shortcut presses made while the microphone is
// slow to open, the desktop's default input switched, starts that give up,
// and a microphone unplugged during a recording. Each suite runs in a CTest
// entry of its own, with a fresh server.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "managers/microphones.h"
#include "managers/pulse_fixture.h"
#include "shortcut/shortcut_dispatch.h"

namespace talvero::managers::testing {
namespace {

using talvero::testing::wait_for;

// The recording streams of clients the server holds (ours are the only
// clients; the virtual microphones' own streams are the modules').
int recording_streams() {
  std::string file = (std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "outputs.txt").string();
  if (!run("timeout 10 pactl list short source-outputs > '" + file + "'")) return -1;
  std::ifstream in(file);
  int lines = 0;
  for (std::string line; std::getline(in, line);) lines += line.find("protocol-native") != std::string::npos;
  return lines;
}

bool unload_module_of(const std::string& source) {
  return run("timeout 10 sh -c 'pactl list short modules | grep source_name=" + source +
             " | cut -f1 | xargs -r -n1 pactl unload-module'");
}

struct UserActions : DesktopAudio {
  bool recording_started() {
    return wait_for([&] { return manager->started_at.with([](auto& at) { return at.has_value(); }); });
  }
};

// ---- presses while the microphone opens

struct PulseSlowToOpen : UserActions {
  shortcut::DispatchShortcutEvent dispatch;

  void SetUp() override {
    UserActions::SetUp();
    if (IsSkipped()) return;
    set_setting("shortcut", "Fn");
    dispatch = shortcut::dispatch_to_recording_thread(app().weak());
    // The microphone list is taken while the server answers, as the pages do.
    ASSERT_TRUE(list_input_devices(*desktop_host, platform::answer_deadline_from_now()));
  }
  void TearDown() override {
    dispatch = nullptr;
    UserActions::TearDown();
  }

  // The keys, pressed while the server is held for a second.
  void while_held(const std::vector<bool>& presses) {
    StoppedServer stopped;
    for (bool pressed : presses) {
      ASSERT_TRUE(dispatch(pressed));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }

  void expect_one_upload_of_the_tone() {
    ASSERT_TRUE(wait_for_jobs(1));
    dispatch = nullptr;  // every event applied
    EXPECT_FALSE(manager->is_recording->load());
    auto jobs = handed_over();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_GT(peak(jobs[0].recording.samples), 0.1f);
    EXPECT_TRUE(payloads("transcription-empty").empty());
    EXPECT_TRUE(recording_errors().empty());
  }
};

TEST_F(PulseSlowToOpen, TapThenHoldUploadsTheHold) {
  set_setting("pushToTalkEnabled", true);
  while_held({true, false, true});
  ASSERT_TRUE(recording_started());
  EXPECT_TRUE(play_tone_into("mic_sink"));
  ASSERT_TRUE(dispatch(false));
  expect_one_upload_of_the_tone();
}

TEST_F(PulseSlowToOpen, ToggleThreeTapsThenSpeechThenATapUploadsTheSpeechOnce) {
  set_setting("pushToTalkEnabled", false);
  while_held({true, false, true, false, true, false});
  ASSERT_TRUE(recording_started());
  EXPECT_TRUE(play_tone_into("mic_sink"));
  ASSERT_TRUE(dispatch(true));
  ASSERT_TRUE(dispatch(false));
  expect_one_upload_of_the_tone();
}

// ---- the desktop's default input

struct PulseDefaultInput : UserActions {
  std::atomic<int> reported{0};

  void SetUp() override {
    UserActions::SetUp();
    if (IsSkipped()) return;
    desktop_host->watch_devices([this] { ++reported; });
  }
  void TearDown() override {
    desktop_host->watch_devices(nullptr);
    UserActions::TearDown();
  }

  // Switched as the desktop's sound settings do; answers once the layer has heard of it.
  bool switch_default_to(const std::string& source) {
    int before = reported.load();
    return run("timeout 10 pactl set-default-source " + source) &&
           wait_for([&] { return reported.load() > before && desktop_host->devices_changed(); });
  }

  CapturedAudio record_tone_into(const std::string& sink) {
    auto started = start();
    EXPECT_TRUE(started) << (started ? "" : started.error());
    EXPECT_TRUE(play_tone_into(sink));
    auto capture = stop();
    EXPECT_TRUE(capture);
    EXPECT_TRUE(wait_until_idle());
    return capture.value_or(CapturedAudio{});
  }
};

// Nothing lists the microphones here (no window): the recordings alone
// take the device snapshot.
TEST_F(PulseDefaultInput, TheNextDictationRecordsTheNewDefault) {
  EXPECT_EQ(record_tone_into("mic_sink").microphone_name, kStudio);

  ASSERT_TRUE(switch_default_to("headset_mic"));
  CapturedAudio capture = record_tone_into("headset_sink");
  EXPECT_EQ(capture.microphone_name, kHeadset);
  EXPECT_GT(peak(capture.samples), 0.1f);
  EXPECT_EQ(microphone_permission_status(*desktop_host)["status"], "granted");

  ASSERT_TRUE(switch_default_to("mic_sink.monitor"));
  auto started = start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "No input device found");
  EXPECT_EQ(microphone_permission_status(*desktop_host)["status"], "missing");

  ASSERT_TRUE(switch_default_to("vmic"));
  EXPECT_EQ(record_tone_into("mic_sink").microphone_name, kStudio);
}

// A server that stopped answering is heard from as soon as it answers again,
// and the status is granted again without a new list.
TEST_F(PulseDefaultInput, AServerThatAnswersAgainIsReported) {
  ASSERT_TRUE(list_input_devices(*desktop_host, platform::answer_deadline_from_now()));
  int before = 0;
  {
    StoppedServer stopped;
    ASSERT_FALSE(list_input_devices(*desktop_host, platform::answer_deadline_from_now()));
    EXPECT_EQ(microphone_permission_status(*desktop_host)["status"], "missing");
    before = reported.load();
  }
  ASSERT_TRUE(wait_for([&] { return reported.load() > before; }));
  EXPECT_EQ(microphone_permission_status(*desktop_host)["status"], "granted");
}

// ---- starts that give up

using PulseStartsGivingUp = UserActions;

TEST_F(PulseStartsGivingUp, LeaveNoStreamOnTheServer) {
  ASSERT_TRUE(list_input_devices(*desktop_host, platform::answer_deadline_from_now()));
  {
    StoppedServer stopped;
    for (int attempt = 0; attempt < 5; ++attempt) {
      SCOPED_TRACE(attempt);
      ASSERT_FALSE(start());
    }
  }
  // A recording and a list on the same connection: by their answers the
  // server has taken every request sent before them.
  auto started = start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_TRUE(play_tone_into("mic_sink"));
  ASSERT_TRUE(stop());
  ASSERT_TRUE(wait_until_idle());
  ASSERT_TRUE(list_input_devices(*desktop_host, platform::answer_deadline_from_now()));
  EXPECT_TRUE(wait_for([] { return recording_streams() == 0; })) << recording_streams();
}

// ---- unplugged during a recording

// The virtual microphones deliver only while something plays into their
// sinks: the user speaks (a long tone plays) throughout, and the recording is
// timed from the first sound it hears.
using PulseUnpluggedWhileRecording = UserActions;

TEST_F(PulseUnpluggedWhileRecording, TheMeterFallsAndTheAudioBeforeItIsKept) {
  select(kHeadset);
  ASSERT_TRUE(start());
  ASSERT_TRUE(recording_started());
  std::thread speech([] { EXPECT_TRUE(play_tone_into("headset_sink", 4.0)); });
  ASSERT_TRUE(wait_for([&] { return manager->level->load() > 0.1f; }));
  auto begun = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1400));
  ASSERT_TRUE(unload_module_of("headset_mic"));
  auto held = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun);
  ASSERT_TRUE(wait_for([&] { return !recording_errors().empty(); }));

  EXPECT_EQ(manager->level->load(), 0.0f);
  EXPECT_TRUE(wait_for([&] {
    auto levels = payloads("mic-level");
    return !levels.empty() && levels.back() == util::Json(std::vector<float>(9, 0.0f));
  }));
  auto capture = stop();
  speech.join();
  ASSERT_TRUE(capture);
  ASSERT_GT(capture->sample_rate, 0u);
  double kept = static_cast<double>(capture->samples.size()) / capture->sample_rate;
  EXPECT_LT(std::abs(kept - held.count()), 0.3) << "kept " << kept << " s of " << held.count() << " s";
  EXPECT_EQ(recording_errors(),
            std::vector<std::string>{"Microphone stream error: " + platform::audio_error::device_not_available()});
}

}  // namespace
}  // namespace talvero::managers::testing
