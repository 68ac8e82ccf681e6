/*
 * Decides from overall level and from the count of louder samples whether a recording is silent.
 */
#include "pipeline/processing/silence_gate.h"

#include <cmath>
#include <cstddef>

namespace talvero::pipeline {

bool is_silent(std::span<const float> samples, std::uint32_t sample_rate) {
  if (samples.empty()) return true;
  float sum_of_squares = 0.0f;
  std::size_t loud = 0;
  for (float x : samples) {
    sum_of_squares += x * x;
    if (std::fabs(x) >= kLoudSampleLevel) ++loud;
  }
  const float rms = std::sqrt(sum_of_squares / static_cast<float>(samples.size()));
  // A duration turned into a sample count: 0.12 s at 16000 Hz allows 1920 loud samples.
  const auto loud_limit = static_cast<std::size_t>(std::trunc(static_cast<float>(sample_rate) * kLoudSecondsLimit));
  return rms <= kSilenceRmsLimit && loud <= loud_limit;
}

}  // namespace talvero::pipeline
