/*
 * Checks is_silent against a table of buffers on both sides of its two limits: the RMS of the
 * whole buffer, and the time spent at a loud level. A buffer has to stay within both to count as
 * silent.
 */
#include "pipeline/processing/silence_gate.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvero::pipeline {
namespace {

// `loud` samples of `level` followed by quiet ones, `total` in all.
std::vector<float> signal(std::size_t total, std::size_t loud, float level) {
  std::vector<float> samples(total, 0.0f);
  // The sign alternates, so the signal has next to no offset while each loud sample keeps its
  // magnitude. `loud` must not exceed `total`, because the index is unchecked.
  for (std::size_t i = 0; i < loud; ++i) samples[i] = i % 2 ? -level : level;
  return samples;
}

TEST(IsSilent, Table) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    std::uint32_t rate;
    bool silent;
  };
  // In the 0.006 rows duration alone decides: 1921 loud samples of 16000 give an RMS of about
  // 0.0021, well under 0.0045.
  const Case cases[] = {
      {"no samples", {}, 16000, true},
      {"digital silence", signal(16000, 0, 0.0f), 16000, true},
      {"RMS exactly at the limit", std::vector<float>(4, 0.0045f), 16000, true},
      {"RMS just above the limit", std::vector<float>(4, 0.0046f), 16000, false},
      // Exactly 0.006 counts as loud; 120 ms at 16 kHz is 1920 samples.
      {"1920 loud samples at 16 kHz", signal(16000, 1920, 0.006f), 16000, true},
      {"1921 loud samples at 16 kHz", signal(16000, 1921, 0.006f), 16000, false},
      {"just below the loud level", signal(16000, 4000, 0.0059f), 16000, true},
      {"5760 loud samples at 48 kHz", signal(96000, 5760, 0.006f), 48000, true},
      {"5761 loud samples at 48 kHz", signal(96000, 5761, 0.006f), 48000, false},
      {"speech", signal(16000, 16000, 0.1f), 16000, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_silent(c.samples, c.rate), c.silent) << c.name;
}

}  // namespace
}  // namespace talvero::pipeline
