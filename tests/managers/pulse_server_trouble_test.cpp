// The desktop's audio layer when the sound server stops answering (SIGSTOP),
// is killed and started again, offers only the monitors of its outputs, or
// starts after the application: every call answers by the deadline of its
// action, nothing hangs, and recording works once the server is back,
// without a microphone list in between. Each suite runs in a CTest entry of
// its own, with a fresh server (tests/support/with_private_pulseaudio.sh).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "managers/microphones.h"
#include "managers/pulse_fixture.h"

namespace talvero::managers::testing {
namespace {

using Clock = std::chrono::steady_clock;

// An action's calls answer by its deadline; the margin is for a busy machine.
constexpr auto kAnswerBound = platform::kAnswerTimeout + std::chrono::seconds(1);

// "microphones", "monitors" (the outputs' monitors alone) or "none".
bool restart_server(const std::string& mode) {
  return run("sh " TALVERO_RESTART_PULSE_SCRIPT " " + mode);
}

struct ServerTrouble : DesktopAudio {
  util::Result<std::vector<MicrophoneInfo>> timed_list() {
    auto begun = Clock::now();
    auto list = list_input_devices(*desktop_host, platform::answer_deadline_from_now());
    EXPECT_LT(Clock::now() - begun, kAnswerBound);
    return list;
  }

  util::Status timed_start() {
    auto begun = Clock::now();
    auto started = start();
    EXPECT_LT(Clock::now() - begun, kAnswerBound);
    return started;
  }

  // A recording from the default microphone hears what is played into its sink.
  void expect_recording_from_the_studio_microphone() {
    auto started = timed_start();
    ASSERT_TRUE(started) << started.error();
    EXPECT_TRUE(play_tone_into("mic_sink"));
    auto capture = stop();
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->microphone_name, kStudio);
    EXPECT_GT(peak(capture->samples), 0.1f);
    EXPECT_TRUE(wait_until_idle());
  }

  std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    auto list = timed_list();
    EXPECT_TRUE(list) << list.error();
    if (list) {
      for (const auto& info : list.value()) names.push_back(info.name);
    }
    return names;
  }
};

const std::vector<std::string> kBothMicrophones{kStudio, kHeadset};

using PulseServerStalls = ServerTrouble;

TEST_F(PulseServerStalls, ListAnswersByItsDeadlineAndWorksOnceTheServerGoesOn) {
  EXPECT_EQ(listed_names(), kBothMicrophones);
  {
    StoppedServer stopped;
    auto list = timed_list();
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error(), "Failed to enumerate microphones: the sound server did not answer in time");
    EXPECT_EQ(microphone_permission_status(*desktop_host)["status"], "missing");
  }
  expect_recording_from_the_studio_microphone();
  EXPECT_EQ(listed_names(), kBothMicrophones);
}

TEST_F(PulseServerStalls, RecordingStartAnswersByItsDeadlineAndRecordsOnceTheServerGoesOn) {
  EXPECT_EQ(listed_names(), kBothMicrophones);
  {
    StoppedServer stopped;
    auto started = timed_start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(),
              "Failed to build microphone input stream: A backend-specific error has occurred: the sound server "
              "did not answer in time");
    EXPECT_EQ(recording_errors(), std::vector<std::string>{started.error()});
    EXPECT_FALSE(manager->is_recording->load());
  }
  expect_recording_from_the_studio_microphone();
}

using PulseServerComesBack = ServerTrouble;

TEST_F(PulseServerComesBack, KilledAndStartedAgainItIsRecordedFromWithoutAList) {
  EXPECT_EQ(listed_names(), kBothMicrophones);
  expect_recording_from_the_studio_microphone();
  ASSERT_TRUE(restart_server("none"));
  (void)timed_list();
  if (timed_start()) (void)stop();
  ASSERT_TRUE(restart_server("microphones"));
  expect_recording_from_the_studio_microphone();
  EXPECT_EQ(listed_names(), kBothMicrophones);
}

TEST_F(PulseServerComesBack, StartedAfterTheApplicationAndAFailedPressItIsRecordedFrom) {
  ASSERT_TRUE(restart_server("none"));
  EXPECT_FALSE(timed_start());
  ASSERT_TRUE(restart_server("microphones"));
  expect_recording_from_the_studio_microphone();
}

using PulseMonitorsOnly = ServerTrouble;

TEST_F(PulseMonitorsOnly, RestartedServerListsNoMicrophoneThenItsNewOnes) {
  for (int restart = 0; restart < 2; ++restart) {
    SCOPED_TRACE(restart);
    ASSERT_TRUE(restart_server("monitors"));
    EXPECT_EQ(listed_names(), std::vector<std::string>{});
    auto started = timed_start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "No input device found");
  }
  ASSERT_TRUE(restart_server("microphones"));
  expect_recording_from_the_studio_microphone();
  EXPECT_EQ(listed_names(), kBothMicrophones);
}

}  // namespace
}  // namespace talvero::managers::testing
