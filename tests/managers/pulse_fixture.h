#pragma once
// The desktop's audio layer against the private PulseAudio server of
// tests/support/with_private_pulseaudio.sh: a recording fixture on that
// layer, and sound played into the server's sinks.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "managers/recording_fixture.h"
#include "platform/linux/pulse_or_alsa_host.h"

namespace talvero::managers::testing {

inline constexpr const char* kStudio = "Studio Microphone";       // default source, fed by "mic_sink"
inline constexpr const char* kHeadset = "USB Headset Microphone";  // fed by "headset_sink"

inline bool have_private_server() { return std::getenv("PULSE_SERVER") && std::getenv("XDG_RUNTIME_DIR"); }

inline bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A 440 Hz tone (half a second by default) played into `sink`, to its end.
inline bool play_tone_into(const std::string& sink, double seconds = 0.5) {
  std::filesystem::path file =
      std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / ("tone-" + sink + "-" + std::to_string(seconds) + ".f32");
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
      float x = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / 44100.0));
      out.write(reinterpret_cast<const char*>(&x), sizeof x);
    }
  }
  return run("timeout 30 pacat --playback --raw --format=float32le --rate=44100 --channels=1 --latency-msec=100 -d " +
             sink + " < '" + file.string() + "'");
}

inline pid_t server_pid() {
  std::ifstream in(std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "pulse" / "pid");
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// The server stopped (SIGSTOP) for the scope: it keeps its connections and
// answers nothing until it goes on (SIGCONT).
class StoppedServer {
 public:
  StoppedServer() : pid_(server_pid()) {
    EXPECT_GT(pid_, 0);
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
  }
  ~StoppedServer() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
  }
  StoppedServer(const StoppedServer&) = delete;
  StoppedServer& operator=(const StoppedServer&) = delete;

 private:
  pid_t pid_;
};

inline float peak(const std::vector<float>& samples) {
  float top = 0.0f;
  for (float x : samples) top = std::max(top, std::abs(x));
  return top;
}

struct DesktopAudio : RecordingFixture {
  std::shared_ptr<platform::linux_audio::PulseOrAlsaHost> desktop_host =
      std::make_shared<platform::linux_audio::PulseOrAlsaHost>();

  void SetUp() override {
    if (!have_private_server()) GTEST_SKIP() << "run through with_private_pulseaudio.sh";
    RecordingFixture::SetUp();
    services->audio_host = desktop_host;
    services->clock = std::make_shared<util::SystemClock>();
    ASSERT_TRUE(app().create_window(framework::testing::overlay_window_config()));
  }

  void select(std::optional<std::string> name) {
    manager->selected_microphone.with([&](auto& selected) { selected = std::move(name); });
  }

  std::vector<std::string> recording_errors() {
    std::vector<std::string> texts;
    for (const auto& payload : payloads("recording-error")) texts.push_back(payload.get<std::string>());
    return texts;
  }
};

}  // namespace talvero::managers::testing
