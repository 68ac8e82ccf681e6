#pragma once
// The level meter of a recording: a thread of its own that turns the mono
// chunks of the capture callback into the nine bars of the overlay pill.
// Frames of 512 samples go through a periodic Hann window and a 512-point
// FFT; nine bands between 400 Hz and 4 kHz (spaced by the square of k/9)
// become levels 0..1, lifted by a loudness floor. At most one `mic-level`
// frame leaves every 45 ms, and only while the overlay window exists.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "util/channel.h"
#include "util/clock.h"
#include "util/event_sink.h"

namespace talvero::managers {

inline constexpr std::size_t kFftSize = 512;
inline constexpr std::size_t kBandCount = 9;
inline constexpr auto kMicLevelInterval = std::chrono::milliseconds(45);

using BandLevels = std::array<float, kBandCount>;
// Mono samples from the capture callback, as they came.
using Chunk = std::vector<float>;

// FFT bins [first, end) of one band.
struct BandRange {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  bool operator==(const BandRange&) const = default;
};

// The nine bands for a sample rate; at 800 Hz or less (or 0) every band sits
// at bin 256 and is skipped.
std::array<BandRange, kBandCount> band_table(std::uint32_t sample_rate);

// 0..1 from the frame's RMS around its mean: -72 dBFS..-36 dBFS, raised to
// 0.65; below 0.12 it is 0.
float frame_loudness(std::span<const float> frame);

// Process-wide figures of the frames that passed the throttle; never reset.
struct LevelMeterDiagnostics {
  std::atomic<std::uint64_t> events{0};
  std::atomic<std::uint64_t> nonzero{0};    // frames whose top band is above 0.001
  std::atomic<std::uint32_t> peak_bits{0};  // the largest band value, as f32 bits
  float peak() const;
};
LevelMeterDiagnostics& mic_level_diagnostics();

// The analysis state of one recording (window, FFT plan, buffers).
class LevelMeter {
 public:
  LevelMeter(std::uint32_t sample_rate, std::shared_ptr<const util::Clock> clock);
  ~LevelMeter();
  LevelMeter(const LevelMeter&) = delete;
  LevelMeter& operator=(const LevelMeter&) = delete;

  // Adds a chunk; once 512 samples are pending, analyses the first 512 and
  // discards the rest. Answers the bands of a frame that passed the throttle.
  std::optional<BandLevels> push(const Chunk& chunk);

  // The nine levels of one frame of 512 samples.
  BandLevels analyse(std::span<const float> frame);

  // Marks a frame as sent now.
  void mark_emitted();

 private:
  struct Fft;
  std::array<BandRange, kBandCount> bands_;
  std::vector<float> window_;
  std::vector<float> pending_;
  std::unique_ptr<Fft> fft_;
  std::shared_ptr<const util::Clock> clock_;
  util::SteadyTime last_emit_;
};

// The thread body: until every sender of the queue is gone. `overlay_exists`
// tells whether the overlay window is there to show the frame. An empty
// chunk says that the stream has ended: a frame of nine zeros leaves at once.
void run_audio_visualizer(util::Receiver<Chunk> receiver, std::uint32_t sample_rate,
                          std::shared_ptr<const util::Clock> clock, util::EventSink emit,
                          std::function<bool()> overlay_exists);

}  // namespace talvero::managers
