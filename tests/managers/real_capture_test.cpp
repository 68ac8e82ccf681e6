// Captures speech played into a private PulseAudio server through the real
// PortAudio layer. Run by run_real_capture.sh, which starts the server, makes
// the speech file and passes it in SPEECH_WAV.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "managers/capture_thread.h"
#include "managers/microphones.h"
#include "managers/recording_fixture.h"
#include "platform/linux/portaudio_host.h"
#include "platform/linux/pulse_or_alsa_host.h"

namespace talvero::managers::testing {
namespace {

TEST_F(RecordingFixture, CapturesPlayedSpeechThroughPortAudio) {
  const char* wav = std::getenv("SPEECH_WAV");
  if (!wav) GTEST_SKIP() << "SPEECH_WAV is not set (run through run_real_capture.sh)";
  auto real_host = std::make_shared<platform::linux_audio::PortAudioHost>();
  services->audio_host = real_host;
  services->clock = std::make_shared<util::SystemClock>();
  ASSERT_TRUE(app().create_window(framework::testing::overlay_window_config()));

  auto device = real_host->default_input_device();
  ASSERT_TRUE(device) << "no default input device";
  auto config = device->default_input_config();
  ASSERT_TRUE(config) << config.error();

  auto started = start();
  ASSERT_TRUE(started) << started.error();
  std::string play = "timeout 30 paplay -d mic_sink '" + std::string(wav) + "'";
  EXPECT_EQ(std::system(play.c_str()), 0);
  auto capture = stop();
  ASSERT_TRUE(capture);

  EXPECT_EQ(capture->sample_rate, config.value().sample_rate);
  float peak = 0.0f;
  for (float x : capture->samples) peak = std::max(peak, std::abs(x));
  EXPECT_GT(peak, 0.05f);

  bool speech = false;
  for (const auto& p : payloads("recording-speech-state")) speech = speech || p["speechDetected"].get<bool>();
  EXPECT_TRUE(speech);
  // The meter thread ends once the stream is gone; its frames are all queued by then.
  test_app.backend->drain();
  double top = 0.0;
  for (const auto& frame : payloads("mic-level"))
    for (const auto& band : frame) top = std::max(top, band.get<double>());
  EXPECT_GT(top, 0.1);
}

// Without a sound server each layer answers with its texts; it never crashes
// or hangs. The desktop's layer falls back to ALSA's devices then.
TEST(AudioLayersWithoutServer, AnswerInsteadOfCrashing) {
  platform::linux_audio::PortAudioHost portaudio;
  platform::linux_audio::PulseOrAlsaHost desktop;
  for (platform::AudioHost* host : std::initializer_list<platform::AudioHost*>{&portaudio, &desktop}) {
    auto status = microphone_permission_status(*host);
    EXPECT_TRUE(status["status"] == "missing" || status["status"] == "unavailable" || status["status"] == "granted")
        << status.dump();
    (void)list_input_devices(*host, platform::answer_deadline_from_now());
    auto samples = std::make_shared<util::Cell<std::vector<float>>>();
    CaptureCells cells{samples, std::make_shared<std::atomic<bool>>(true), std::make_shared<std::atomic<float>>(0.0f)};
    CaptureEnvironment environment{std::shared_ptr<platform::AudioHost>(host, [](platform::AudioHost*) {}),
                                   std::make_shared<util::SystemClock>(), nullptr, nullptr};
    auto opened = open_input_stream(std::nullopt, cells, environment, platform::answer_deadline_from_now());
    if (!opened) {
      EXPECT_FALSE(opened.error().empty());
    }
  }
}

}  // namespace
}  // namespace talvero::managers::testing
