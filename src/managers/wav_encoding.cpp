/*
 * Encodes a recording as WAV bytes in memory. `encode_wav_bytes` first checks that the sizes fit
 * their 32-bit fields, then appends header and samples through the small helpers, so the order of
 * the calls is the file layout.
 */
#include "managers/wav_encoding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvero::managers {

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

std::int16_t wav_sample(float sample) {
  // Clamping would let NaN through, and converting it to an integer is undefined. Otherwise 0.5
  // gives 16383 and -1 gives -32767, so -32768 never occurs.
  if (std::isnan(sample)) return 0;
  float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
  return static_cast<std::int16_t>(scaled);  // truncates toward zero; within range after the clamp
}

util::Result<std::vector<std::uint8_t>> encode_wav_bytes(const CapturedAudio& recording) {
  if (recording.sample_rate == 0) return util::fail("Cannot encode a recording with a sample rate of 0");
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8.
  constexpr std::uint64_t kHeaderRest = 36;
  // Computed in 64 bits so that the checks below see the true size, not a wrapped one.
  std::uint64_t data_size = static_cast<std::uint64_t>(recording.samples.size()) * 2;
  std::uint64_t bytes_per_second = static_cast<std::uint64_t>(recording.sample_rate) * 2;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (data_size + kHeaderRest > kMax) return util::fail("Recording is too long to encode as WAV");
  if (bytes_per_second > kMax) return util::fail("Sample rate is too high to encode as WAV");

  std::vector<std::uint8_t> out;
  out.reserve(44 + data_size);
  put_tag(out, "RIFF");
  put_u32(out, static_cast<std::uint32_t>(kHeaderRest + data_size));
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, 1);
  put_u32(out, recording.sample_rate);
  put_u32(out, static_cast<std::uint32_t>(bytes_per_second));
  put_u16(out, 2);
  put_u16(out, 16);
  put_tag(out, "data");
  put_u32(out, static_cast<std::uint32_t>(data_size));
  // The cast keeps the two's complement bits: -1 is written as FF FF.
  for (float sample : recording.samples) put_u16(out, static_cast<std::uint16_t>(wav_sample(sample)));
  return out;
}

}  // namespace talvero::managers
