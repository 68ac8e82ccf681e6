/*
 * Turns raw RGBA pixels into a Base64 JPEG under a length limit. Alpha is dropped once, then each
 * rung resizes that same RGB copy, encodes it and measures the text. The first result that fits is
 * returned, and an encoder error ends the search at once.
 */
#include "pipeline/screenshot/screenshot_encoding.h"

#include <glib.h>

#include <cmath>
#include <memory>
#include <vector>

#include "util/glib_owners.h"
#include "util/jpeg_encoding.h"

namespace talvero::pipeline {

namespace {

// Nearest whole number, halves away from zero, at least 1.
std::uint32_t round_side(double value) { return static_cast<std::uint32_t>(std::max(1.0, std::round(value))); }

std::vector<std::uint8_t> rgba_to_rgb(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> rgb(rgba.size() / 4 * 3);
  // The read index moves by four and the write index by three; the bound stops before an
  // incomplete last pixel.
  for (std::size_t i = 0, o = 0; i + 3 < rgba.size(); i += 4, o += 3) {
    rgb[o] = rgba[i];
    rgb[o + 1] = rgba[i + 1];
    rgb[o + 2] = rgba[i + 2];
  }
  return rgb;
}

std::string too_large_text(std::size_t base64_length, util::PixelSize size) {
  return "Compressed screenshot was still too large (" + std::to_string(base64_length) + " base64 bytes at " +
         std::to_string(size.width) + "x" + std::to_string(size.height) + ").";
}

}  // namespace

// Rounding can leave the longer side just under the rung. For 3840x1600 and 1400 the targets are
// 1400 and 583; the smaller ratio is 583/1600 = 0.364375, which gives 1399x583.
util::PixelSize rung_size(util::PixelSize capture, std::uint32_t longest_side) {
  const std::uint32_t longer = std::max(capture.width, capture.height);
  if (longer <= longest_side) return capture;
  // The target follows from a single-precision factor; the final size keeps
  // the aspect ratio within it.
  const float factor = static_cast<float>(longest_side) / static_cast<float>(longer);
  const std::uint32_t target_width = round_side(static_cast<float>(capture.width) * factor);
  const std::uint32_t target_height = round_side(static_cast<float>(capture.height) * factor);
  const double ratio = std::min(static_cast<double>(target_width) / capture.width,
                                static_cast<double>(target_height) / capture.height);
  return {round_side(capture.width * ratio), round_side(capture.height * ratio)};
}

std::string encode_base64(std::string_view bytes) {
  // GLib allocates the returned text, so the owner holds it until it has been copied into the
  // string.
  util::GCharPtr text(
      g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return text ? std::string(text.get()) : std::string();
}

util::Result<managers::ScreenshotContext> compress_screenshot(std::span<const std::uint8_t> rgba, util::PixelSize size,
                                                              std::size_t max_base64_length) {
  // Widening the width to size_t first keeps the product from wrapping at 32 bits where size_t is
  // 64 bits wide. The zero test is separate because an empty buffer would match a zero-sized
  // image.
  if (size.width == 0 || size.height == 0 || rgba.size() != std::size_t{size.width} * size.height * 4) {
    return util::fail(std::string("Captured pixel data does not match the image size."));
  }
  const std::vector<std::uint8_t> full = rgba_to_rgb(rgba);
  std::string failure;
  for (const CompressionRung& rung : kCompressionLadder) {
    const util::PixelSize target = rung_size(size, rung.longest_side);
    // Declared outside the branch because `pixels` may point into it until the JPEG is encoded.
    std::vector<std::uint8_t> reduced;
    std::span<const std::uint8_t> pixels = full;
    // A capture already within the rung is encoded as it is. One of 1000x800 keeps its size on all
    // four rungs, and only the quality drops, from 72 to 60.
    if (target != size) {
      reduced = util::resize_triangle(full, size, target, 3);
      pixels = reduced;
    }
    auto jpeg = util::encode_jpeg(pixels, target, rung.jpeg_quality);
    if (!jpeg) return util::fail(jpeg.error());
    std::string base64 = encode_base64(jpeg.value());
    // Base64 writes four characters for three bytes, so the default limit of 3,900,000 characters
    // admits a JPEG of up to 2,925,000 bytes.
    if (base64.size() <= max_base64_length) {
      return managers::ScreenshotContext{std::move(base64), "image/jpeg", jpeg.value().size(), target.width,
                                         target.height};
    }
    // Overwritten on each rung, so the error returned after the loop describes the last and
    // smallest attempt.
    failure = too_large_text(base64.size(), target);
  }
  return util::fail(failure);
}

}  // namespace talvero::pipeline
