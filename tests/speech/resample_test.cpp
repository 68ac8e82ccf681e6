#include <gtest/gtest.h>

#include <numeric>

#include "speech/resample.h"

namespace talvero::speech {
namespace {

std::vector<float> ramp(std::size_t count) {
  std::vector<float> samples(count);
  std::iota(samples.begin(), samples.end(), 0.0f);
  return samples;
}

TEST(Resample, LengthsThenPadding) {
  struct Case {
    std::uint32_t rate;
    std::size_t input;
    std::size_t resampled;
    std::size_t padded;
  };
  const Case cases[] = {
      {48000, 48000, 16000, 20000},
      {8000, 100, 200, 20000},
      {44100, 3, 2, 20000},
      {16000, 30000, 30000, 30000},
      {22050, 1, 1, 20000},
  };
  for (const auto& c : cases) {
    auto samples = resample_to_16k(ramp(c.input), c.rate);
    EXPECT_EQ(samples.size(), c.resampled) << c.rate;
    pad_to_minimum(samples);
    EXPECT_EQ(samples.size(), c.padded) << c.rate;
  }
}

TEST(Resample, LinearInterpolationValues) {
  // 44.1 kHz: positions 0 and 2.75625; k = 2 is the last sample, so both
  // neighbours are input[2].
  auto three = resample_to_16k(std::vector<float>{0.5f, 1.0f, -1.0f}, 44100);
  EXPECT_EQ(three, (std::vector<float>{0.5f, -1.0f}));

  // 8 kHz: every second output lies halfway between two inputs; the last one
  // has no right neighbour and keeps the last input.
  auto doubled = resample_to_16k(std::vector<float>{0.0f, 1.0f, 3.0f}, 8000);
  EXPECT_EQ(doubled, (std::vector<float>{0.0f, 0.5f, 1.0f, 2.0f, 3.0f, 3.0f}));

  // 48 kHz keeps every third sample.
  auto thirds = resample_to_16k(ramp(9), 48000);
  EXPECT_EQ(thirds, (std::vector<float>{0.0f, 3.0f, 6.0f}));

  // 16 kHz is copied unchanged.
  std::vector<float> same{0.25f, -0.5f};
  EXPECT_EQ(resample_to_16k(same, 16000), same);
}

}  // namespace
}  // namespace talvero::speech
