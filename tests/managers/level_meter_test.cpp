/*
 * Checks the level meter from the bottom up: the frequency bands for a sample rate, the loudness
 * of one frame, then whole meters fed with silence and sines. Time comes from a manual clock, so
 * the limit on how often levels are given out is tested without sleeping.
 */
#include "managers/level_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace talvero::managers {
namespace {

std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(std::uint32_t rate) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (auto band : band_table(rate)) out.emplace_back(band.first, band.end);
  return out;
}

// A bin is rate / 512 wide, so 16 kHz has bins a third as wide as 48 kHz, and the first band
// starts at bin 12 instead of 4. Neighbouring low bands may overlap, as {4, 5} and {4, 6} do.
TEST(BandTable, KnownRates) {
  using P = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(pairs(48000), (P{{4, 5}, {4, 6}, {6, 8}, {8, 11}, {11, 16}, {16, 21}, {21, 27}, {27, 34}, {34, 42}}));
  EXPECT_EQ(pairs(44100), (P{{4, 5}, {5, 6}, {6, 9}, {9, 12}, {12, 17}, {17, 23}, {23, 29}, {29, 37}, {37, 46}}));
  EXPECT_EQ(pairs(16000),
            (P{{12, 14}, {14, 18}, {18, 25}, {25, 35}, {35, 48}, {48, 64}, {64, 82}, {82, 103}, {103, 128}}));
  for (std::uint32_t rate : {800u, 0u})
    for (auto [first, end] : pairs(rate)) EXPECT_EQ(first, 256u);
}

TEST(FrameLoudness, DecibelScale) {
  EXPECT_EQ(frame_loudness(std::vector<float>(512, 0.0f)), 0.0f);
  std::vector<float> frame(512);
  // Alternating signs make the RMS equal to the amplitude. 0.01 is -40 dB and stays just below
  // full scale; 0.016, about -35.9 dB, must give exactly 1.
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = i % 2 ? 0.01f : -0.01f;  // RMS 0.01
  EXPECT_NEAR(frame_loudness(frame), 0.926f, 0.001f);
  for (auto& x : frame) x *= 1.6f;  // RMS 0.016
  EXPECT_EQ(frame_loudness(frame), 1.0f);
}

std::vector<float> sine(std::size_t n, float frequency, float amplitude, std::uint32_t rate) {
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
  return out;
}

TEST(LevelMeter, SilenceGivesNineZeros) {
  // The counter is shared beyond this meter, so it is compared with its earlier value and not with
  // zero.
  auto before = mic_level_diagnostics().nonzero.load();
  LevelMeter meter(48000, std::make_shared<util::ManualClock>());
  auto levels = meter.push(std::vector<float>(512, 0.0f));
  ASSERT_TRUE(levels);
  for (float level : *levels) EXPECT_EQ(level, 0.0f);
  EXPECT_EQ(mic_level_diagnostics().nonzero.load(), before);
}

TEST(LevelMeter, LoudKiloHertzSineFillsTheMiddleBands) {
  // At 48 kHz a bin is 93.75 Hz: 1 kHz lies between bins 10 and 11, at the
  // border of bands 3 ([8, 11)) and 4 ([11, 16)). The outer bands hold no
  // energy and show only the loudness floor.
  LevelMeter meter(48000, std::make_shared<util::ManualClock>());
  auto levels = meter.analyse(sine(512, 1000.0f, 0.5f, 48000));
  EXPECT_GT(levels[3], 0.95f);
  EXPECT_GT(levels[4], 0.95f);
  EXPECT_NEAR(levels[0], 0.58f, 0.01f);
  EXPECT_NEAR(levels[8], 0.58f, 0.01f);
}

// The 45 ms run from mark_emitted(). The frame completed at 44 ms is refused and used up as well,
// so at 45 ms it again takes two chunks of 480 to fill the 512 samples.
TEST(LevelMeter, SecondChunkOfFourEightyMakesAFrameAndDropsTheRest) {
  auto clock = std::make_shared<util::ManualClock>();
  LevelMeter meter(48000, clock);
  auto chunk = sine(480, 1000.0f, 0.1f, 48000);
  EXPECT_FALSE(meter.push(chunk));
  EXPECT_TRUE(meter.push(chunk));  // 960 pending: one frame, 448 dropped
  meter.mark_emitted();
  clock->advance(std::chrono::milliseconds(44));
  EXPECT_FALSE(meter.push(chunk));  // 480 pending only
  EXPECT_FALSE(meter.push(chunk));  // a frame, but within 45 ms of the last
  clock->advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(meter.push(chunk));
  EXPECT_TRUE(meter.push(chunk));
}

}  // namespace
}  // namespace talvero::managers
