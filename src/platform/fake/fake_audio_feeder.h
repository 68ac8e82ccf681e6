#pragma once
// Scripts for the fake audio device's feeder: segments of generated or
// recorded mono audio, rendered at the stream's rate and played buffer by
// buffer (duplicated into every channel of the stream).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "util/result.h"

namespace talvero::platform::fake {

enum class GeneratorKind { Silence, Constant, Sine, Noise, Samples, Wav };

struct Generator {
  GeneratorKind kind = GeneratorKind::Silence;
  float amplitude = 0.0f;    // Constant: the value; Sine and Noise: the peak
  float frequency = 440.0f;  // Sine, in Hz
  std::uint32_t seed = 1;    // Noise
  std::vector<float> samples;  // Samples: played as given (duration ignored)
  std::filesystem::path wav;   // Wav: a PCM or float WAV file (duration ignored)

  static Generator silence() { return {}; }
  static Generator constant(float value) {
    Generator g;
    g.kind = GeneratorKind::Constant;
    g.amplitude = value;
    return g;
  }
  static Generator sine(float frequency, float amplitude) {
    Generator g;
    g.kind = GeneratorKind::Sine;
    g.amplitude = amplitude;
    g.frequency = frequency;
    return g;
  }
  static Generator noise(float amplitude, std::uint32_t seed = 1) {
    Generator g;
    g.kind = GeneratorKind::Noise;
    g.amplitude = amplitude;
    g.seed = seed;
    return g;
  }
  static Generator wav_file(std::filesystem::path path) {
    Generator g;
    g.kind = GeneratorKind::Wav;
    g.wav = std::move(path);
    return g;
  }
};

struct FeederSegment {
  int duration_ms = 0;
  Generator generator;
  std::size_t frames_per_buffer = 480;
};

enum class FeederEnd {
  Stop,        // deliver nothing more
  Loop,        // start the script again (only with real-time pacing)
  DeviceGone,  // report the device as lost through the error callback
};

struct FeederScript {
  std::vector<FeederSegment> segments;
  FeederEnd end = FeederEnd::Stop;
  // True: one buffer per buffer duration of wall time; false: as fast as the
  // callback takes them.
  bool real_time = false;
};

// The segment's mono samples at `sample_rate`.
util::Result<std::vector<float>> render_segment(const FeederSegment& segment, std::uint32_t sample_rate);

// Mono samples of a WAV file (16-bit integer or 32-bit float PCM, channels
// averaged), resampled to `sample_rate` by nearest sample.
util::Result<std::vector<float>> read_wav_mono(const std::filesystem::path& path, std::uint32_t sample_rate);

}  // namespace talvero::platform::fake
