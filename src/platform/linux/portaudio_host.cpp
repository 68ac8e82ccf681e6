#include "platform/linux/portaudio_host.h"

#include <alsa/error.h>
#include <dlfcn.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/alsa_device_set.h"
#include "util/guard.h"

namespace talvero::platform::linux_audio {

namespace {

// Serialises every PortAudio call made outside the stream callbacks.
std::mutex& pa_mutex() {
  static std::mutex mutex;
  return mutex;
}

// ALSA and JACK print their probing diagnostics on standard error; the log
// carries our own lines only.
void silent_alsa_handler(const char*, int, const char*, int, const char*, ...) {}
void silent_jack_handler(const char*) {}

void silence_library_noise() {
  static std::once_flag once;
  std::call_once(once, [] {
    snd_lib_error_set_handler(silent_alsa_handler);
    // libjack is loaded with PortAudio when PortAudio was built with JACK;
    // reach its hooks without linking it.
    using SetHandler = void (*)(void (*)(const char*));
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
      if (auto set = reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, name))) set(silent_jack_handler);
    }
  });
}

std::string pa_error_text(PaError error) {
  std::string text = Pa_GetErrorText(error);
  if (error == paUnanticipatedHostError) {
    const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo();
    if (info && info->errorText && *info->errorText) text = info->errorText;
  }
  return text;
}

std::string default_config_error(PaError error) {
  switch (error) {
    case paDeviceUnavailable:
    case paInvalidDevice: return audio_error::device_not_available();
    case paSampleFormatNotSupported:
    case paInvalidSampleRate:
    case paInvalidChannelCount: return audio_error::stream_type_not_supported();
    default: return audio_error::backend_specific(pa_error_text(error));
  }
}

std::string build_error(PaError error) {
  switch (error) {
    case paDeviceUnavailable:
    case paInvalidDevice: return audio_error::device_not_available();
    case paSampleFormatNotSupported:
    case paInvalidSampleRate:
    case paInvalidChannelCount: return audio_error::stream_config_not_supported();
    case paBadIODeviceCombination:
    case paInvalidFlag: return audio_error::invalid_argument();
    default: return audio_error::backend_specific(pa_error_text(error));
  }
}

std::optional<PaSampleFormat> pa_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::F32: return paFloat32;
    case SampleFormat::I32: return paInt32;
    case SampleFormat::I24: return paInt24;
    case SampleFormat::I16: return paInt16;
    case SampleFormat::I8: return paInt8;
    case SampleFormat::U8: return paUInt8;
    default: return std::nullopt;
  }
}

// Probed in this order; PortAudio converts in software, so on ALSA all pass.
constexpr SampleFormat kProbedFormats[] = {SampleFormat::F32, SampleFormat::I32, SampleFormat::I16,
                                           SampleFormat::I24, SampleFormat::I8,  SampleFormat::U8};

std::uint16_t capped_channels(int max_input_channels) {
  return static_cast<std::uint16_t>(std::clamp(max_input_channels, 0, 2));
}

PaStreamParameters input_parameters(PaDeviceIndex index, int channels, PaSampleFormat format) {
  PaStreamParameters parameters{};
  parameters.device = index;
  parameters.channelCount = channels;
  parameters.sampleFormat = format;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
  parameters.suggestedLatency = info ? info->defaultLowInputLatency : 0.0;
  parameters.hostApiSpecificStreamInfo = nullptr;
  return parameters;
}

}  // namespace

// Initialisation state shared by the host, its devices and its streams; every
// member is used under pa_mutex.
struct PortAudioHost::Shared {
  bool initialized = false;
  std::uint64_t generation = 0;  // bumped by every (re)initialisation
  int open_streams = 0;
  std::string init_error;
  // Whether ALSA's device set tells a change of PortAudio's device list: true
  // when ALSA is the default host API; other hosts re-initialise on every
  // refresh.
  bool alsa_tracks_changes = false;
  std::string alsa_devices;  // ALSA's device set as the snapshot was taken
  // Probed ranges of this snapshot's devices; only non-empty ones, so a
  // device that was busy when probed is probed again.
  std::map<PaDeviceIndex, std::vector<SupportedInputRange>> probed;

  bool ensure_initialized() {
    if (initialized) return true;
    silence_library_noise();
    // Read before initialising: a change during the initialisation then shows
    // at the next refresh.
    std::string devices_now = alsa_device_set();
    PaError error = Pa_Initialize();
    if (error != paNoError) {
      init_error = pa_error_text(error);
      return false;
    }
    initialized = true;
    ++generation;
    probed.clear();
    alsa_devices = std::move(devices_now);
    const PaHostApiInfo* api = Pa_GetHostApiInfo(Pa_GetDefaultHostApi());
    alsa_tracks_changes = api && api->type == paALSA;
    return true;
  }

  // A fresh device snapshot where the device set may have changed, unless a
  // stream is open.
  void refresh() {
    if (!initialized) {
      (void)ensure_initialized();
      return;
    }
    if (open_streams > 0) return;
    if (alsa_tracks_changes && alsa_device_set() == alsa_devices) return;
    Pa_Terminate();
    initialized = false;
    (void)ensure_initialized();
  }
};

namespace {

// What a PortAudio stream callback needs; freed only after the stream is closed.
struct StreamState {
  InputDataCallback on_data;
  InputErrorCallback on_error;
  int channels = 1;
  std::atomic<bool> stop_requested{false};
  std::atomic<bool> loss_reported{false};
};

int stream_callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                    PaStreamCallbackFlags, void* user) {
  auto* state = static_cast<StreamState*>(user);
  // An exception must not cross PortAudio's C frames: it would end the process.
  if (input && frames > 0) {
    (void)util::guarded("audio input", [&] { state->on_data(input, frames * static_cast<unsigned long>(state->channels)); });
  }
  return paContinue;
}

// Called whenever the stream becomes inactive: after our own stop, or when
// the host stopped it because the device went away.
void stream_finished(void* user) {
  auto* state = static_cast<StreamState*>(user);
  if (state->stop_requested) return;
  if (state->loss_reported.exchange(true)) return;
  state->on_error(audio_error::device_not_available());
}

class PortAudioStream final : public AudioStream {
 public:
  PortAudioStream(std::shared_ptr<PortAudioHost::Shared> shared, PaStream* stream,
                  std::unique_ptr<StreamState> state)
      : shared_(std::move(shared)), stream_(stream), state_(std::move(state)) {}

  ~PortAudioStream() override {
    state_->stop_requested = true;
    std::lock_guard lock(pa_mutex());
    // Pa_StopStream waits for a running callback to return.
    Pa_StopStream(stream_);
    Pa_CloseStream(stream_);
    --shared_->open_streams;
  }

  util::Status play(AnswerDeadline) override {
    std::lock_guard lock(pa_mutex());
    PaError error = Pa_StartStream(stream_);
    if (error == paNoError) return {};
    if (error == paDeviceUnavailable) return util::fail(audio_error::device_gone_at_play());
    return util::fail(audio_error::backend_specific(pa_error_text(error)));
  }

 private:
  std::shared_ptr<PortAudioHost::Shared> shared_;
  PaStream* stream_;
  std::unique_ptr<StreamState> state_;
};

class PortAudioDevice final : public AudioDevice {
 public:
  PortAudioDevice(std::shared_ptr<PortAudioHost::Shared> shared, PaDeviceIndex index, std::uint64_t generation,
                  std::string name, int max_input_channels, double default_rate)
      : shared_(std::move(shared)),
        index_(index),
        generation_(generation),
        name_(std::move(name)),
        channels_(capped_channels(max_input_channels)),
        default_rate_(default_rate) {}

  util::Result<std::string> name() const override { return name_; }

  util::Result<std::vector<SupportedInputRange>> supported_input_configs() const override {
    std::vector<SupportedInputRange> ranges;
    if (channels_ == 0) return ranges;
    std::lock_guard lock(pa_mutex());
    if (!current()) return util::fail(audio_error::device_not_available());
    if (auto known = shared_->probed.find(index_); known != shared_->probed.end()) return known->second;
    auto rate = static_cast<std::uint32_t>(default_rate_);
    for (SampleFormat format : kProbedFormats) {
      auto parameters = input_parameters(index_, channels_, *pa_format(format));
      if (Pa_IsFormatSupported(&parameters, nullptr, default_rate_) == paFormatIsSupported)
        ranges.push_back({channels_, rate, rate, format});
    }
    if (!ranges.empty()) shared_->probed[index_] = ranges;
    return ranges;
  }

  util::Result<InputConfig> default_input_config() const override {
    if (channels_ == 0) return util::fail(audio_error::stream_type_not_supported());
    std::lock_guard lock(pa_mutex());
    if (!current()) return util::fail(audio_error::device_not_available());
    InputConfig config{channels_, static_cast<std::uint32_t>(default_rate_), SampleFormat::F32};
    // The F32 range is this very probe, already made.
    if (auto known = shared_->probed.find(index_); known != shared_->probed.end()) {
      for (const auto& range : known->second)
        if (range.format == SampleFormat::F32) return config;
    }
    auto parameters = input_parameters(index_, channels_, paFloat32);
    PaError error = Pa_IsFormatSupported(&parameters, nullptr, default_rate_);
    if (error != paFormatIsSupported) return util::fail(default_config_error(error));
    return config;
  }

  util::Result<std::unique_ptr<AudioStream>> build_input_stream(const InputConfig& config,
                                                               InputDataCallback on_data,
                                                               InputErrorCallback on_error,
                                                               AnswerDeadline) override {
    auto format = pa_format(config.format);
    if (!format || config.channels == 0) return util::fail(audio_error::stream_config_not_supported());
    auto state = std::make_unique<StreamState>();
    state->on_data = std::move(on_data);
    state->on_error = std::move(on_error);
    state->channels = config.channels;

    std::lock_guard lock(pa_mutex());
    if (!current()) return util::fail(audio_error::device_not_available());
    auto parameters = input_parameters(index_, config.channels, *format);
    PaStream* stream = nullptr;
    PaError error = Pa_OpenStream(&stream, &parameters, nullptr, config.sample_rate,
                                  paFramesPerBufferUnspecified, paNoFlag, stream_callback, state.get());
    if (error != paNoError) {
      // Probed while it could be opened; probe again next time (it may be
      // busy now, or gone).
      shared_->probed.erase(index_);
      return util::fail(build_error(error));
    }
    Pa_SetStreamFinishedCallback(stream, stream_finished);
    ++shared_->open_streams;
    return std::unique_ptr<AudioStream>(std::make_unique<PortAudioStream>(shared_, stream, std::move(state)));
  }

 private:
  // Under pa_mutex: the snapshot this device came from is still the live one.
  bool current() const { return shared_->initialized && shared_->generation == generation_; }

  std::shared_ptr<PortAudioHost::Shared> shared_;
  PaDeviceIndex index_;
  std::uint64_t generation_;
  std::string name_;
  std::uint16_t channels_;
  double default_rate_;
};

std::shared_ptr<AudioDevice> make_device(const std::shared_ptr<PortAudioHost::Shared>& shared,
                                         PaDeviceIndex index) {
  const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
  if (!info) return nullptr;
  return std::make_shared<PortAudioDevice>(shared, index, shared->generation, info->name ? info->name : "",
                                           info->maxInputChannels, info->defaultSampleRate);
}

}  // namespace

PortAudioHost::PortAudioHost() : shared_(std::make_shared<Shared>()) {}

PortAudioHost::~PortAudioHost() {
  std::lock_guard lock(pa_mutex());
  // Streams still open keep PortAudio alive; it ends with the process then.
  if (shared_->initialized && shared_->open_streams == 0) {
    Pa_Terminate();
    shared_->initialized = false;
  }
}

util::Result<std::vector<std::shared_ptr<AudioDevice>>> PortAudioHost::devices() {
  std::lock_guard lock(pa_mutex());
  if (!shared_->ensure_initialized()) return util::fail(shared_->init_error);
  PaDeviceIndex count = Pa_GetDeviceCount();
  if (count < 0) return util::fail(pa_error_text(count));
  // Only the default host API's devices: JACK or OSS entries would repeat ALSA's.
  PaHostApiIndex api = Pa_GetDefaultHostApi();
  std::vector<std::shared_ptr<AudioDevice>> out;
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (!info || (api >= 0 && info->hostApi != api)) continue;
    if (auto device = make_device(shared_, i)) out.push_back(std::move(device));
  }
  return out;
}

std::shared_ptr<AudioDevice> PortAudioHost::default_input_device() {
  std::lock_guard lock(pa_mutex());
  if (!shared_->ensure_initialized()) return nullptr;
  PaDeviceIndex index = Pa_GetDefaultInputDevice();
  if (index == paNoDevice) return nullptr;
  return make_device(shared_, index);
}

void PortAudioHost::refresh_devices(AnswerDeadline) {
  std::lock_guard lock(pa_mutex());
  shared_->refresh();
}

}  // namespace talvero::platform::linux_audio
