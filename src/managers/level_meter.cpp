/*
 * Turns microphone chunks into bar levels for the overlay. The thread loop hands each non-empty
 * chunk to the meter, which gathers samples until a full frame is pending, analyses it and returns
 * levels only if the throttle interval has passed. The loop then sends them when the overlay
 * exists and marks the time, which starts the next interval. The meter has no lock of its own;
 * only the diagnostics are atomics shared across the process.
 */
#include "managers/level_meter.h"
#include "util/page_events.h"

#include <kiss_fft.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

namespace talvero::managers {

namespace {

// NaN is caught first because std::clamp would pass it through unchanged.
float clamp01(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

// A non-negative float truncated to an integer; negative or NaN gives 0.
std::uint32_t truncate_bin(float value) {
  // Written as a negated comparison so that NaN lands here too. The cap on the next line keeps the
  // cast within range, since converting an oversized float is undefined.
  if (!(value > 0.0f)) return 0;
  return value >= 4096.0f ? 4096u : static_cast<std::uint32_t>(value);
}

void raise_peak(std::atomic<std::uint32_t>& bits, float value) {
  std::uint32_t current = bits.load();
  // A failed exchange reloads the current bits, so the loop ends as soon as another thread has
  // stored an equal or larger peak.
  while (std::bit_cast<float>(current) < value &&
         !bits.compare_exchange_weak(current, std::bit_cast<std::uint32_t>(value))) {
  }
}

}  // namespace

std::array<BandRange, kBandCount> band_table(std::uint32_t sample_rate) {
  std::array<BandRange, kBandCount> bands;
  bands.fill({256, 256});
  if (sample_rate == 0) return bands;
  float rate = static_cast<float>(sample_rate);
  float lo = std::min(rate / 2.0f, 400.0f);
  float hi = std::min(rate / 2.0f, 4000.0f);
  float span = hi - lo;
  std::array<std::uint32_t, kBandCount + 1> edge{};
  for (std::size_t k = 0; k <= kBandCount; ++k) {
    float fraction = static_cast<float>(k) / 9.0f;
    edge[k] = truncate_bin((lo + span * (fraction * fraction)) * 512.0f / rate);
  }
  for (std::size_t k = 0; k < kBandCount; ++k) {
    std::uint32_t first = std::min<std::uint32_t>(edge[k], 256);
    // Low bands can round to the same bin, so each gets at least one. At 48 kHz the first edges
    // are 4, 4 and 6, which gives the bands [4, 5) and [4, 6).
    std::uint32_t end = edge[k + 1] > edge[k] ? edge[k + 1] : edge[k] + 1;
    bands[k] = {first, std::min<std::uint32_t>(end, 256)};
  }
  return bands;
}

float frame_loudness(std::span<const float> frame) {
  if (frame.empty()) return 0.0f;
  float mean = 0.0f;
  for (float x : frame) mean += x;
  mean /= static_cast<float>(frame.size());
  float sum = 0.0f;
  for (float x : frame) sum += (x - mean) * (x - mean);
  float rms = std::sqrt(sum / static_cast<float>(frame.size()));
  // The lower bound on the RMS keeps silence away from log10(0). An RMS of -54 dB gives v = 0.5
  // and a loudness of about 0.64.
  float v = clamp01((20.0f * std::log10(std::max(rms, 1e-6f)) + 72.0f) / 36.0f);
  float loudness = std::pow(v, 0.65f);
  return loudness < 0.12f ? 0.0f : loudness;
}

float LevelMeterDiagnostics::peak() const { return std::bit_cast<float>(peak_bits.load()); }

LevelMeterDiagnostics& mic_level_diagnostics() {
  static LevelMeterDiagnostics diagnostics;
  return diagnostics;
}

// Owns the kiss_fft plan, allocated on the heap for a forward transform, together with its input
// and output buffers.
struct LevelMeter::Fft {
  kiss_fft_cfg plan = kiss_fft_alloc(static_cast<int>(kFftSize), 0, nullptr, nullptr);
  std::vector<kiss_fft_cpx> in = std::vector<kiss_fft_cpx>(kFftSize);
  std::vector<kiss_fft_cpx> out = std::vector<kiss_fft_cpx>(kFftSize);
  ~Fft() { kiss_fft_free(plan); }
};

// The last emission is set 60 ms back so that the first full frame passes the 45 ms throttle. It
// reads clock_, so clock_ must stay declared before last_emit_ in the class.
LevelMeter::LevelMeter(std::uint32_t sample_rate, std::shared_ptr<const util::Clock> clock)
    : bands_(band_table(sample_rate)),
      window_(kFftSize),
      fft_(std::make_unique<Fft>()),
      clock_(std::move(clock)),
      last_emit_(clock_->steady_now() - std::chrono::milliseconds(60)) {
  for (std::size_t i = 0; i < kFftSize; ++i)
    window_[i] = 0.5f * (1.0f - std::cos(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 512.0f));
  pending_.reserve(2 * kFftSize);
}

LevelMeter::~LevelMeter() = default;

// Reads exactly kFftSize samples, so the frame must hold at least that many. Subtracting the mean
// keeps a constant offset from leaking into the low bins through the window.
BandLevels LevelMeter::analyse(std::span<const float> frame) {
  float mean = 0.0f;
  for (float x : frame) mean += x;
  mean /= static_cast<float>(kFftSize);
  float loudness = frame_loudness(frame);

  for (std::size_t i = 0; i < kFftSize; ++i) fft_->in[i] = {(frame[i] - mean) * window_[i], 0.0f};
  kiss_fft(fft_->plan, fft_->in.data(), fft_->out.data());

  BandLevels levels{};
  for (std::size_t k = 0; k < kBandCount; ++k) {
    const BandRange& band = bands_[k];
    if (!(band.first < band.end && band.end <= 256)) continue;
    float power = 0.0f;
    for (std::uint32_t j = band.first; j < band.end; ++j)
      power += fft_->out[j].r * fft_->out[j].r + fft_->out[j].i * fft_->out[j].i;
    power /= static_cast<float>(band.end - band.first);
    float db = power > 1e-12f ? 20.0f * std::log10(std::sqrt(power) / 512.0f) : -80.0f;
    // -55 dB maps to 0, and the gain of 1.3 reaches full scale near -19 dB. For example, -31.5 dB
    // gives 0.5, then 0.65, then about 0.74.
    levels[k] = clamp01(std::pow(clamp01((db + 55.0f) / 47.0f) * 1.3f, 0.7f));
  }
  // Smooths in place from left to right, so the left neighbour is already smoothed from the second
  // inner band on. The two outer bands keep their values.
  for (std::size_t k = 1; k + 1 < kBandCount; ++k)
    levels[k] = 0.7f * levels[k] + 0.15f * levels[k - 1] + 0.15f * levels[k + 1];
  if (loudness > 0.0f) {
    constexpr float center = (kBandCount - 1) / 2.0f;
    // The floor is highest at the centre bar and falls to 58 % of the loudness at both ends: a
    // loudness of 0.5 gives 0.5 and 0.29.
    for (std::size_t i = 0; i < kBandCount; ++i) {
      float distance = std::abs(static_cast<float>(i) - center) * 2.0f / (kBandCount - 1);
      float floor = clamp01(loudness * (1.0f - 0.42f * std::pow(distance, 1.7f)));
      levels[i] = std::max(levels[i], floor);
    }
  }
  return levels;
}

std::optional<BandLevels> LevelMeter::push(const Chunk& chunk) {
  pending_.insert(pending_.end(), chunk.begin(), chunk.end());
  if (pending_.size() < kFftSize) return std::nullopt;
  // With chunks of 480 samples, the second brings 960 pending: 512 are analysed and 448 dropped.
  // The throttle comes afterwards, so a held-back frame still uses up its samples.
  BandLevels levels = analyse(std::span<const float>(pending_.data(), kFftSize));
  pending_.clear();
  if (clock_->steady_now() - last_emit_ < kMicLevelInterval) return std::nullopt;
  auto& diagnostics = mic_level_diagnostics();
  diagnostics.events.fetch_add(1);
  float top = *std::max_element(levels.begin(), levels.end());
  if (top > 0.001f) diagnostics.nonzero.fetch_add(1);
  raise_peak(diagnostics.peak_bits, top);
  return levels;
}

void LevelMeter::mark_emitted() { last_emit_ = clock_->steady_now(); }

void run_audio_visualizer(util::Receiver<Chunk> receiver, std::uint32_t sample_rate,
                          std::shared_ptr<const util::Clock> clock, util::EventSink emit,
                          std::function<bool()> overlay_exists) {
  LevelMeter meter(sample_rate, std::move(clock));
  while (auto chunk = receiver.recv()) {
    if (chunk->empty()) {
      // The stream has ended: the bars fall at once, whatever the throttle.
      if (overlay_exists && overlay_exists()) util::emit_event(emit, util::events::kMicLevel, util::Json(BandLevels{}));
      continue;
    }
    auto levels = meter.push(*chunk);
    if (!levels) continue;
    if (overlay_exists && overlay_exists()) {
      util::Json payload = util::Json::array();
      for (float level : *levels) payload.push_back(level);
      util::emit_event(emit, util::events::kMicLevel, payload);
    }
    // Runs even without an overlay, so the throttle keeps its pace either way.
    meter.mark_emitted();
  }
}

}  // namespace talvero::managers
