/*
 * Converts audio to the engine rate by linear interpolation and extends short clips with silence.
 */
#include "speech/resample.h"

#include <algorithm>
#include <cmath>

namespace talvero::speech {

std::vector<float> resample_to_16k(std::span<const float> samples, std::uint32_t rate) {
  if (rate == kEngineSampleRate) return {samples.begin(), samples.end()};
  const double ratio = static_cast<double>(rate) / kEngineSampleRate;
  // Must be at least 1, because `length - 1` below would wrap around for 0.
  const std::size_t length = samples.size();
  // At 48000 Hz the ratio is 3, so 10 samples give ceil(3.33) = 4 outputs, read at positions 0, 3,
  // 6 and 9.
  const auto count =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(static_cast<double>(length) / ratio)));
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double position = ratio * static_cast<double>(i);
    // Guarded although ceil keeps every position below the input length.
    const auto k = std::min(static_cast<std::size_t>(std::floor(position)), length - 1);
    const float x0 = samples[k];
    // The last sample has no right neighbour and is paired with itself, so upsampling holds its
    // value at the end.
    const float x1 = samples[std::min(k + 1, length - 1)];
    const auto fraction = static_cast<float>(position - static_cast<double>(k));
    out[i] = (1.0f - fraction) * x0 + x1 * fraction;
  }
  return out;
}

void pad_to_minimum(std::vector<float>& samples) {
  if (samples.size() < kMinEngineSamples) samples.resize(kMinEngineSamples, 0.0f);
}

}  // namespace talvero::speech
