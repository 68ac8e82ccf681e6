#pragma once
// Resampling an 8-bit image with a linear (triangle) filter, one axis after
// the other. On reduction the triangle widens to the scale, so every source
// pixel counts with a weight that falls off with its distance from the
// target pixel's centre (unlike a box average); edges repeat the border.

#include <cstdint>
#include <span>
#include <vector>

namespace talvero::util {

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const PixelSize&) const = default;
};

// `pixels` holds size.width * size.height pixels of `channels` bytes each,
// row by row without padding; the answer is laid out the same way at `to`.
// Both sizes must be at least 1 x 1.
std::vector<std::uint8_t> resize_triangle(std::span<const std::uint8_t> pixels, PixelSize from, PixelSize to,
                                          int channels);

}  // namespace talvero::util
