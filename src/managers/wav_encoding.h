#pragma once
// WAV bytes of a recording for upload: RIFF/WAVE, integer PCM, mono, 16 bits
// little-endian, at the recording's own rate. Layout:
//   0 "RIFF" | 4 u32 36 + data size | 8 "WAVE" | 12 "fmt " | 16 u32 16
//   20 u16 1 (PCM) | 22 u16 1 (mono) | 24 u32 rate | 28 u32 rate * 2
//   32 u16 2 (bytes per frame) | 34 u16 16 (bits) | 36 "data"
//   40 u32 data size (2 per sample) | 44 samples as i16
// The bytes are built in memory: a recording never touches the disk.

#include <cstdint>
#include <vector>

#include "managers/captured_audio.h"
#include "util/result.h"

namespace talvero::managers {

// A sample clamped to [-1, 1], times 32767 in single precision, truncated
// toward zero; NaN gives 0.
std::int16_t wav_sample(float sample);

// Fails for a rate of 0 and for a recording too long for the 32-bit sizes.
util::Result<std::vector<std::uint8_t>> encode_wav_bytes(const CapturedAudio& recording);

}  // namespace talvero::managers
