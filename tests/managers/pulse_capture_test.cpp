// The desktop's audio layer against a private PulseAudio server with two
// microphones (tests/support/with_private_pulseaudio.sh): the list, recording
// from the chosen one, and a microphone or the server going away. Each suite
// runs in a CTest entry of its own, with a fresh server.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "managers/capture_thread.h"
#include "managers/microphones.h"
#include "managers/pulse_fixture.h"
#include "support/temp_home.h"

namespace talvero::managers::testing {
namespace {

using PulseMicrophones = DesktopAudio;

TEST_F(PulseMicrophones, ListsTheSourcesByDescriptionWithoutMonitors) {
  auto list = list_input_devices(*desktop_host, platform::answer_deadline_from_now());
  ASSERT_TRUE(list) << list.error();
  std::vector<std::string> names;
  for (const auto& info : list.value()) names.push_back(info.name + (info.is_default ? " (default)" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{std::string(kStudio) + " (default)", kHeadset}));
  EXPECT_EQ(microphone_permission_status(*desktop_host)["status"], "granted");
}

// The tone goes into the headset's sink alone: only a recording from the
// headset hears it; a missing or old (PortAudio) name records from the default.
TEST_F(PulseMicrophones, RecordsFromTheChosenMicrophoneOnly) {
  struct Case {
    std::optional<std::string> selected;
    std::string recorded_from;
    bool hears_tone;
  };
  const Case cases[] = {
      {kHeadset, kHeadset, true},
      {kStudio, kStudio, false},
      {std::nullopt, kStudio, false},
      {"pulse", kStudio, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected.value_or("(none)"));
    select(c.selected);
    auto started = start();
    ASSERT_TRUE(started) << started.error();
    EXPECT_TRUE(play_tone_into("headset_sink"));
    auto capture = stop();
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->microphone_name, c.recorded_from);
    if (c.hears_tone) {
      EXPECT_GT(peak(capture->samples), 0.1f);
    } else {
      EXPECT_EQ(peak(capture->samples), 0.0f);
    }
    ASSERT_TRUE(wait_until_idle());
  }
  EXPECT_TRUE(recording_errors().empty());
}

using PulseMicrophoneUnplugged = DesktopAudio;

// The recording stays on its microphone: unplugged, it reports the loss once
// (it is not moved to the default microphone), and the next list lacks it;
// plugged in again, the next list has it.
TEST_F(PulseMicrophoneUnplugged, ReportsTheLossAndTheListFollows) {
  select(kHeadset);
  ASSERT_TRUE(start());
  ASSERT_TRUE(run("timeout 10 sh -c 'pactl list short modules | grep source_name=headset_mic | cut -f1 | "
                  "xargs -r -n1 pactl unload-module'"));
  ASSERT_TRUE(talvero::testing::wait_for([&] { return !recording_errors().empty(); }));
  (void)stop();
  EXPECT_EQ(recording_errors(),
            std::vector<std::string>{"Microphone stream error: " + platform::audio_error::device_not_available()});
  auto names = [&] {
    std::vector<std::string> listed;
    auto list = list_input_devices(*desktop_host, platform::answer_deadline_from_now());
    EXPECT_TRUE(list) << list.error();
    if (list) {
      for (const auto& info : list.value()) listed.push_back(info.name);
    }
    return listed;
  };
  EXPECT_EQ(names(), std::vector<std::string>{kStudio});

  ASSERT_TRUE(run("timeout 10 pactl load-module module-virtual-source source_name=headset_mic "
                  "master=headset_sink.monitor "
                  "\"source_properties='device.description=\\\"USB Headset Microphone\\\"'\" >/dev/null"));
  EXPECT_EQ(names(), (std::vector<std::string>{kStudio, kHeadset}));
}

using PulseServerGone = DesktopAudio;

// The server ends during a recording: the loss is reported once, the stop
// works, and the layer answers afterwards (from ALSA) without hanging.
TEST_F(PulseServerGone, ReportsTheLossOnceAndAnswersAfterwards) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(run("timeout 10 pactl exit"));
  ASSERT_TRUE(talvero::testing::wait_for([&] { return !recording_errors().empty(); }));
  (void)stop();
  ASSERT_TRUE(wait_until_idle());
  EXPECT_EQ(recording_errors().size(), 1u);

  (void)list_input_devices(*desktop_host, platform::answer_deadline_from_now());
  auto status = microphone_permission_status(*desktop_host);
  EXPECT_NE(status["status"], "granted") << status.dump();
  auto started = start();
  if (!started) {
    EXPECT_FALSE(started.error().empty());
  }
}

// A socket that takes connections and never answers: the connection gives
// up after its deadline, and the desktop's layer answers that text instead of
// turning to ALSA, whose pulse plug-in would wait on the socket for ever.
TEST(HungServerWithoutServer, GivesUpInsteadOfHanging) {
  std::string path = (talvero::testing::make_temp_dir("pulse") / "native").string();
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  const char* before = std::getenv("PULSE_SERVER");
  std::optional<std::string> previous = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);

  platform::linux_audio::PulseOrAlsaHost desktop;
  auto list = list_input_devices(desktop, platform::answer_deadline_from_now());
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error(), "Failed to enumerate microphones: the sound server did not answer in time");
  EXPECT_EQ(microphone_permission_status(desktop)["status"], "missing");

  if (previous) {
    ::setenv("PULSE_SERVER", previous->c_str(), 1);
  } else {
    ::unsetenv("PULSE_SERVER");
  }
  ::close(listener);
}

}  // namespace
}  // namespace talvero::managers::testing
