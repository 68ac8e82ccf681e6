#pragma once
// The audio input layer: devices, their input configurations, and input
// streams that deliver interleaved samples to a data callback on the layer's
// own thread. The sound server (libpulse), or ALSA through PortAudio where no
// server runs, implements it for the product, a scriptable fake for tests.
// Every call may come from any thread; implementations serialise them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace talvero::platform {

// The moment by which a call that waits on the system's sound service must
// answer. One user action (a list, a recording start) has one deadline for
// all of its calls, so a service that stops answering costs it that long once.
using AnswerDeadline = std::chrono::steady_clock::time_point;

// How long one user action may wait on the sound service. A local service
// answers within milliseconds.
inline constexpr std::chrono::milliseconds kAnswerTimeout{3000};

inline AnswerDeadline answer_deadline_from_now() { return std::chrono::steady_clock::now() + kAnswerTimeout; }

enum class SampleFormat { I8, I16, I24, I32, I64, U8, U16, U32, U64, F32, F64 };

// "I8", "I16", ..., "F64".
std::string_view sample_format_name(SampleFormat format);

// Bytes per sample of a format (I24 is packed in 3 bytes).
std::size_t sample_format_size(SampleFormat format);

// The layer's error texts; every failure of the layer is one of them.
namespace audio_error {
std::string device_not_available();      // device gone (configuration, building, running)
std::string stream_type_not_supported(); // default configuration
std::string stream_config_not_supported();  // building
std::string invalid_argument();          // building
std::string device_gone_at_play();       // starting
std::string backend_specific(std::string_view description);
}  // namespace audio_error

// A range of configurations a device can capture with.
struct SupportedInputRange {
  std::uint16_t channels = 0;
  std::uint32_t min_rate = 0;
  std::uint32_t max_rate = 0;
  SampleFormat format = SampleFormat::F32;
};

struct InputConfig {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  SampleFormat format = SampleFormat::F32;
};

// `samples` points at `count` interleaved samples in the stream's format
// (`count` is a whole number of frames unless a fake says otherwise). One call
// at a time, on the layer's thread.
using InputDataCallback = std::function<void(const void* samples, std::size_t count)>;
// The display text of an error of the running stream.
using InputErrorCallback = std::function<void(const std::string& text)>;

// A running (or ready) input stream. Destruction stops it and releases both
// callbacks; once the destructor returns no callback runs or will run.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  virtual util::Status play(AnswerDeadline deadline) = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual util::Result<std::string> name() const = 0;
  // An empty list means the device is not an input device.
  virtual util::Result<std::vector<SupportedInputRange>> supported_input_configs() const = 0;
  virtual util::Result<InputConfig> default_input_config() const = 0;
  // The layer's default buffer size is used.
  virtual util::Result<std::unique_ptr<AudioStream>> build_input_stream(const InputConfig& config,
                                                                       InputDataCallback on_data,
                                                                       InputErrorCallback on_error,
                                                                       AnswerDeadline deadline) = 0;
};

class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // Every device of the layer's device snapshot, in the system's order. The
  // first call takes the snapshot (waiting at most `kAnswerTimeout`); later
  // calls answer it again without waiting, so devices plugged in or unplugged
  // since then show only after `refresh_devices`.
  virtual util::Result<std::vector<std::shared_ptr<AudioDevice>>> devices() = 0;
  // None when the system has no default input (as of the snapshot).
  virtual std::shared_ptr<AudioDevice> default_input_device() = 0;
  // Takes a fresh snapshot if the system's devices may have changed since the
  // last one, giving up at the deadline. Failures show in the next `devices()`.
  virtual void refresh_devices(AnswerDeadline deadline) = 0;
  // Whether the system's devices or its default input are known to have
  // changed since the last snapshot (a layer that is not told answers false).
  virtual bool devices_changed() { return false; }
  // `changed` is called whenever the system reports its devices or its
  // default input changing, or its sound service answering again after it
  // did not; from the layer's thread, so it must not wait. It replaces an
  // earlier one. A layer that is not told never calls it.
  virtual void watch_devices(std::function<void()> changed) { (void)changed; }
};

}  // namespace talvero::platform
