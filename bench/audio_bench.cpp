// Microphone figures on the real PortAudio layer, each beside its floor
// measured in the same run, interleaved run by run:
//   - the microphone list: the `get_available_microphones` command body
//     against the same enumeration (default input, input devices, format
//     probing) on an already initialised PortAudio;
//   - press to first captured samples with a selected microphone: the
//     application's start path (`start_recording_session` until the first
//     samples reach the recording) against opening and starting the same
//     PortAudio stream until its first callback.
//
// Usage: audio_bench [RUNS]
// It needs a capture device; bench/run_audio_bench.sh gives it a private
// PulseAudio server with a virtual microphone.

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "commands/audio_commands.h"
#include "framework/app.h"
#include "framework/headless/headless_backend.h"
#include "managers/recording_services.h"
#include "managers/recording_start.h"
#include "managers/recording_stop.h"
#include "platform/linux/portaudio_host.h"
#include "figures.h"

namespace {

using talvero::bench::median;
using talvero::bench::ms;

using namespace talvero;
using Clock = std::chrono::steady_clock;
using util::Json;

struct Series {
  std::vector<double> app;
  std::vector<double> floor;
};

void report(const char* name, const Series& s) {
  const double app = median(s.app);
  const double floor = median(s.floor);
  auto [app_min, app_max] = std::minmax_element(s.app.begin(), s.app.end());
  auto [floor_min, floor_max] = std::minmax_element(s.floor.begin(), s.floor.end());
  std::printf("%-24s app %8.2f ms (%.2f..%.2f) | floor %8.2f ms (%.2f..%.2f) | ratio %6.3f\n", name, app, *app_min,
              *app_max, floor, *floor_min, *floor_max, floor > 0 ? app / floor : 0.0);
}

// The floor holds its own PortAudio initialisation only while it measures;
// PortAudio counts them, so this never re-initialises under the application
// (whose host stays initialised) and never keeps one alive across the
// application's runs.
class PortAudioFloor {
 public:
  PortAudioFloor() { ok_ = Pa_Initialize() == paNoError; }
  ~PortAudioFloor() {
    if (ok_) Pa_Terminate();
  }
  PortAudioFloor(const PortAudioFloor&) = delete;
  PortAudioFloor& operator=(const PortAudioFloor&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

constexpr PaSampleFormat kProbedFormats[] = {paFloat32, paInt32, paInt16, paInt24, paInt8, paUInt8};

PaStreamParameters input_parameters(PaDeviceIndex index, const PaDeviceInfo& info, PaSampleFormat format) {
  PaStreamParameters parameters{};
  parameters.device = index;
  parameters.channelCount = std::clamp(info.maxInputChannels, 0, 2);
  parameters.sampleFormat = format;
  parameters.suggestedLatency = info.defaultLowInputLatency;
  return parameters;
}

// The list the command answers, computed straight on PortAudio.
Json floor_list() {
  Json list = Json::array();
  PaDeviceIndex default_index = Pa_GetDefaultInputDevice();
  const PaDeviceInfo* default_info = default_index == paNoDevice ? nullptr : Pa_GetDeviceInfo(default_index);
  std::string default_name = default_info && default_info->name ? default_info->name : "";
  PaHostApiIndex api = Pa_GetDefaultHostApi();
  for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (!info || info->hostApi != api || info->maxInputChannels <= 0) continue;
    bool input = false;
    for (PaSampleFormat format : kProbedFormats) {
      auto parameters = input_parameters(i, *info, format);
      input = Pa_IsFormatSupported(&parameters, nullptr, info->defaultSampleRate) == paFormatIsSupported || input;
    }
    if (!input) continue;
    std::string position = std::to_string(list.size());
    std::string name = info->name ? info->name : "";
    list.push_back(Json{{"id", position}, {"index", position}, {"name", name}, {"isDefault", name == default_name}});
  }
  return list;
}

std::optional<PaDeviceIndex> device_named(const std::string& name) {
  for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (info && info->name && name == info->name && info->maxInputChannels > 0) return i;
  }
  return std::nullopt;
}

int note_first_callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* user) {
  if (input && frames > 0) static_cast<std::atomic<bool>*>(user)->store(true);
  return paContinue;
}

// Opening and starting the device's stream (F32 at its default rate, as the
// application chooses) until the first samples arrive.
std::optional<double> floor_start(const std::string& name) {
  auto index = device_named(name);
  if (!index) return std::nullopt;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(*index);
  auto parameters = input_parameters(*index, *info, paFloat32);
  std::atomic<bool> arrived{false};
  PaStream* stream = nullptr;
  const auto started = Clock::now();
  if (Pa_OpenStream(&stream, &parameters, nullptr, info->defaultSampleRate, paFramesPerBufferUnspecified, paNoFlag,
                    note_first_callback, &arrived) != paNoError)
    return std::nullopt;
  std::optional<double> elapsed;
  if (Pa_StartStream(stream) == paNoError) {
    while (!arrived.load()) std::this_thread::yield();
    elapsed = ms(Clock::now() - started);
    Pa_StopStream(stream);
  }
  Pa_CloseStream(stream);
  return elapsed;
}

class Bench {
 public:
  Bench() {
    services_->audio_host = host_;
    services_->store = state_->store;
    services_->clock = backend_->manual_clock();  // a zero-length recording: the stop hands nothing on
    builder_.manage(state_).manage(manager_).manage(services_);
    auto built = builder_.build(context());
    if (!built) {
      std::fprintf(stderr, "cannot build the application: %s\n", built.error().c_str());
      std::exit(1);
    }
    app_ = built.value();
    loop_ = std::jthread([this] { app_.run([](framework::AppHandle, const framework::RunEvent&) {}); });
    backend_->wait_until_ready();
    state_->store->record.with([](store::StoredAppData& record) {
      record.cached_auth_state = Json{{"authenticated", true}, {"offline", false}, {"needsOnboarding", false}};
      record.settings["transcriptionMode"] = "remote";
    });
  }
  ~Bench() {
    app_.handle().exit(0);
    loop_.join();
  }

  // The application's answer, timed; the list is kept to pick the microphone.
  double app_list(Json& answer) {
    commands::CommandContext call{"get_available_microphones", app_.handle(), "main", state_, manager_, {}};
    bool listed = false;
    // The command is a task; its body runs here, on the timed thread.
    framework::Responder responder([&](bool ok, Json value) {
      listed = ok;
      answer = std::move(value);
    });
    const auto started = Clock::now();
    commands::get_available_microphones(std::move(call), std::move(responder));
    const double elapsed = ms(Clock::now() - started);
    if (!listed) {
      std::fprintf(stderr, "get_available_microphones: %s\n", answer.dump().c_str());
      std::exit(1);
    }
    return elapsed;
  }

  double app_start(const std::string& microphone) {
    manager_->selected_microphone.with([&](std::optional<std::string>& name) { name = microphone; });
    framework::AppHandle app = app_.handle();
    const auto started = Clock::now();
    auto begun = managers::start_recording_session(app, *manager_, managers::TriggerSource::Shortcut);
    if (!begun) {
      std::fprintf(stderr, "start_recording_session: %s\n", begun.error().c_str());
      std::exit(1);
    }
    while (manager_->samples->with([](const std::vector<float>& samples) { return samples.empty(); }))
      std::this_thread::yield();
    const double elapsed = ms(Clock::now() - started);
    (void)managers::stop_recording_session(app, *manager_);
    return elapsed;
  }

 private:
  static framework::Context context() {
    framework::Context made;
    made.identity = {"Talvero", "1.0.0", "com.talverohq.desktop", "talvero"};
    return made;
  }

  std::shared_ptr<framework::headless::HeadlessBackend> backend_ =
      std::make_shared<framework::headless::HeadlessBackend>();
  framework::AppBuilder builder_{backend_, "bench-key"};
  framework::App app_;
  std::jthread loop_;
  std::shared_ptr<app::AppState> state_ = std::make_shared<app::AppState>();
  std::shared_ptr<platform::linux_audio::PortAudioHost> host_ =
      std::make_shared<platform::linux_audio::PortAudioHost>();
  std::shared_ptr<managers::AudioRecordingManager> manager_ = std::make_shared<managers::AudioRecordingManager>();
  std::shared_ptr<managers::RecordingServices> services_ = std::make_shared<managers::RecordingServices>();
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int warm_up = 2;
  Bench bench;
  Series list;
  Series start;
  std::string microphone;
  for (int i = 0; i < warm_up + runs; ++i) {
    Json answer;
    const double app_list = bench.app_list(answer);
    double floor_list_ms = 0.0;
    std::optional<double> floor_start_ms;
    if (microphone.empty()) {
      // The default input when there is one, else the first listed.
      for (const auto& entry : answer)
        if (entry["isDefault"].get<bool>() || microphone.empty()) microphone = entry["name"].get<std::string>();
      if (microphone.empty()) {
        std::fprintf(stderr, "no input device (run through bench/run_audio_bench.sh)\n");
        return 1;
      }
    }
    {
      PortAudioFloor floor;
      if (!floor.ok()) return 1;
      const auto started = Clock::now();
      Json floor_answer = floor_list();
      floor_list_ms = ms(Clock::now() - started);
      if (floor_answer != answer) {
        std::fprintf(stderr, "the floor's list differs from the application's:\n%s\n%s\n", floor_answer.dump().c_str(),
                     answer.dump().c_str());
        return 1;
      }
    }
    // Which of the two starts goes first alternates, so neither always
    // follows the other's stop.
    double app_start = 0.0;
    if (i % 2 == 0) app_start = bench.app_start(microphone);
    {
      PortAudioFloor floor;
      if (!floor.ok()) return 1;
      floor_start_ms = floor_start(microphone);
      if (!floor_start_ms) {
        std::fprintf(stderr, "cannot open \"%s\" for the floor\n", microphone.c_str());
        return 1;
      }
    }
    if (i % 2 == 1) app_start = bench.app_start(microphone);
    if (i < warm_up) continue;
    list.app.push_back(app_list);
    list.floor.push_back(floor_list_ms);
    start.app.push_back(app_start);
    start.floor.push_back(*floor_start_ms);
  }
  std::printf("PortAudio %s; microphone \"%s\"; %d interleaved runs (medians, min..max)\n", Pa_GetVersionInfo()->versionText,
              microphone.c_str(), runs);
  report("microphone list", list);
  report("press -> first samples", start);
  return 0;
}
