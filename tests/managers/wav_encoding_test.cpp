/*
 * Encodes short recordings to WAV bytes in memory and reads header fields and samples back at
 * fixed offsets. The two small readers assemble little-endian numbers, so the result does not
 * depend on the machine's byte order.
 */
#include "managers/wav_encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace talvero::managers {
namespace {

std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // The top byte is widened before the shift. As a plain int, a value from 128 up would be shifted
  // into the sign bit.
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}
std::int16_t i16_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Six samples of 2 bytes make 12 data bytes, and 44100 * 2 gives the byte rate 88200. Scaling by
// 32767 turns 0.5 into 16383.5, which is cut to 16383. Values outside the range are clamped, and
// NaN becomes 0.
TEST(EncodeWavBytes, HeaderAndClampedSamples) {
  CapturedAudio audio{{1.0f, -1.0f, 0.5f, 2.0f, -3.0f, NAN}, "Mic", 44100};
  auto bytes = encode_wav_bytes(audio);
  ASSERT_TRUE(bytes) << bytes.error();
  const auto& b = bytes.value();
  // Fatal, because the readers below do not check their offsets.
  ASSERT_EQ(b.size(), 44u + 12u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(u32_at(b, 4), 36u + 12u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32_at(b, 16), 16u);
  EXPECT_EQ(u32_at(b, 20), 0x00010001u);  // PCM, mono
  EXPECT_EQ(u32_at(b, 24), 44100u);
  EXPECT_EQ(u32_at(b, 28), 88200u);
  EXPECT_EQ(u32_at(b, 32), 0x00100002u);  // 2 bytes per frame, 16 bits
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(u32_at(b, 40), 12u);
  std::vector<std::int16_t> samples;
  for (std::size_t at = 44; at < b.size(); at += 2) samples.push_back(i16_at(b, at));
  EXPECT_EQ(samples, (std::vector<std::int16_t>{32767, -32767, 16383, 32767, -32767, 0}));
}

// No samples is a valid recording, unlike a rate of zero.
TEST(EncodeWavBytes, EmptyRecordingIsAHeaderOnly) {
  auto bytes = encode_wav_bytes(CapturedAudio{{}, std::nullopt, 16000});
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes.value().size(), 44u);
  EXPECT_EQ(u32_at(bytes.value(), 4), 36u);
  EXPECT_EQ(u32_at(bytes.value(), 40), 0u);
}

TEST(EncodeWavBytes, RateZeroIsAnError) {
  auto bytes = encode_wav_bytes(CapturedAudio{{0.1f}, std::nullopt, 0});
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(), "Cannot encode a recording with a sample rate of 0");
}

}  // namespace
}  // namespace talvero::managers
