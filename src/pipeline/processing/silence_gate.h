#pragma once
// Whether a finished recording holds nothing worth sending to recognition.

#include <cstdint>
#include <span>

namespace talvero::pipeline {

inline constexpr float kSilenceRmsLimit = 0.0045f;
inline constexpr float kLoudSampleLevel = 0.006f;
inline constexpr float kLoudSecondsLimit = 0.12f;

// Silent when there are no samples, or when the RMS is at most 0.0045 and at
// most 120 ms worth of samples reach 0.006. Single precision throughout, one
// pass over the samples.
bool is_silent(std::span<const float> samples, std::uint32_t sample_rate);

}  // namespace talvero::pipeline
