#pragma once
// A screen capture made small enough to send: reduced along a ladder of
// (longest side, JPEG quality) rungs until its Base64 text fits the limit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "managers/audio_recording_manager.h"
#include "util/result.h"
#include "util/triangle_resize.h"

namespace talvero::pipeline {

struct CompressionRung {
  std::uint32_t longest_side;
  int jpeg_quality;
};

// Tried in this order; every rung starts again from the full capture.
inline constexpr std::array<CompressionRung, 4> kCompressionLadder{{{1600, 72}, {1400, 68}, {1200, 64}, {1000, 60}}};

// The longest Base64 text the backend accepts for an image.
inline constexpr std::size_t kMaxScreenshotBase64Length = 3'900'000;

// The size a capture is reduced to on a rung with `longest_side`; the capture's
// own size when it already fits.
util::PixelSize rung_size(util::PixelSize capture, std::uint32_t longest_side);

// Standard Base64 (with "=" padding).
std::string encode_base64(std::string_view bytes);

// The capture (8-bit RGBA, rows without padding) as the screenshot to keep
// and send: the first rung whose Base64 text is at most `max_base64_length`
// characters. Fails with "Compressed screenshot was still too large ({} base64
// bytes at {}x{})." for the last rung, or with the encoder's text.
util::Result<managers::ScreenshotContext> compress_screenshot(
    std::span<const std::uint8_t> rgba, util::PixelSize size, std::size_t max_base64_length = kMaxScreenshotBase64Length);

}  // namespace talvero::pipeline
