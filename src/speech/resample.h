#pragma once
// Bringing a recording to the engines' input: 16 kHz, at least 1.25 s.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace talvero::speech {

inline constexpr std::uint32_t kEngineSampleRate = 16000;
inline constexpr std::size_t kMinEngineSamples = 20000;

// Plain linear interpolation with no low-pass filter. With r = rate / 16000,
// n = max(1, ceil(len / r)) outputs, output i reads position p = r * i:
// (1 - f) * in[k] + in[min(k + 1, len - 1)] * f with k = floor(p), f = p - k.
// Exactly 16000 copies the samples. `rate` must not be 0; `samples` must not
// be empty.
std::vector<float> resample_to_16k(std::span<const float> samples, std::uint32_t rate);

// Appends zeros up to kMinEngineSamples; longer audio is left as it is.
void pad_to_minimum(std::vector<float>& samples);

}  // namespace talvero::speech
