/*
 * Resizes an image in two passes. taps_for works out, separately for columns and rows, which
 * source pixels feed each target pixel and with what weight. resize_triangle applies the column
 * weights to every source row, then blends the resulting rows with the row weights. Values stay
 * float between the passes and are rounded only once, in to_byte.
 */
#include "util/triangle_resize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace talvero::util {

namespace {

// The source pixels one target pixel is made of, with normalised weights.
struct Taps {
  // Runs parallel to weight; near a border the same index can occur several times.
  std::vector<std::size_t> index;
  std::vector<float> weight;
};

// Pixel centres lie at i + 0.5 on both axes. The triangle's radius is one
// source pixel when enlarging and one target pixel (in source pixels) when
// reducing.
std::vector<Taps> taps_for(std::uint32_t from, std::uint32_t to) {
  const double scale = static_cast<double>(to) / from;
  const double radius = scale < 1.0 ? 1.0 / scale : 1.0;
  const auto last = static_cast<std::int64_t>(from) - 1;
  std::vector<Taps> all(to);
  for (std::uint32_t i = 0; i < to; ++i) {
    // The target pixel's centre in source coordinates. From 4 pixels to 2, scale is 0.5 and radius
    // 2, so target 0 is centred at 1.0 and j runs from -1 to 3.
    const double centre = (i + 0.5) / scale;
    const auto first = static_cast<std::int64_t>(std::floor(centre - radius));
    const auto end = static_cast<std::int64_t>(std::ceil(centre + radius));
    double sum = 0.0;
    Taps& taps = all[i];
    for (std::int64_t j = first; j <= end; ++j) {
      const double w = 1.0 - std::abs(static_cast<double>(j) + 0.5 - centre) / radius;
      // In that example j = -1 to 2 weigh 0.25, 0.75, 0.75 and 0.25, while j = 3 lies outside the
      // triangle and is dropped.
      if (w <= 0.0) continue;
      taps.index.push_back(static_cast<std::size_t>(std::clamp<std::int64_t>(j, 0, last)));
      taps.weight.push_back(static_cast<float>(w));
      sum += w;
    }
    // Makes the weights add up to 1, so an evenly coloured area keeps its value; the example's sum
    // of 2 gives 0.125, 0.375, 0.375 and 0.125.
    for (float& w : taps.weight) w = static_cast<float>(w / sum);
  }
  return all;
}

std::uint8_t to_byte(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

std::vector<std::uint8_t> resize_triangle(std::span<const std::uint8_t> pixels, PixelSize from, PixelSize to,
                                          int channels) {
  const auto c = static_cast<std::size_t>(channels);
  const auto columns = taps_for(from.width, to.width);
  const auto rows = taps_for(from.height, to.height);

  // Rows first: from.height rows of to.width pixels.
  std::vector<float> across(static_cast<std::size_t>(from.height) * to.width * c);
  for (std::size_t y = 0; y < from.height; ++y) {
    const std::uint8_t* source = pixels.data() + y * from.width * c;
    float* target = across.data() + y * to.width * c;
    for (std::size_t x = 0; x < to.width; ++x) {
      const Taps& taps = columns[x];
      for (std::size_t k = 0; k < taps.index.size(); ++k) {
        const std::uint8_t* pixel = source + taps.index[k] * c;
        for (std::size_t ch = 0; ch < c; ++ch) target[x * c + ch] += taps.weight[k] * pixel[ch];
      }
    }
  }

  std::vector<std::uint8_t> out(static_cast<std::size_t>(to.height) * to.width * c);
  const std::size_t row_length = static_cast<std::size_t>(to.width) * c;
  std::vector<float> sum(row_length);
  for (std::size_t y = 0; y < to.height; ++y) {
    // The row buffer is reused, so the previous row's sums must be cleared first.
    std::fill(sum.begin(), sum.end(), 0.0f);
    const Taps& taps = rows[y];
    for (std::size_t k = 0; k < taps.index.size(); ++k) {
      const float* source = across.data() + taps.index[k] * row_length;
      for (std::size_t i = 0; i < row_length; ++i) sum[i] += taps.weight[k] * source[i];
    }
    std::transform(sum.begin(), sum.end(), out.begin() + static_cast<std::ptrdiff_t>(y * row_length), to_byte);
  }
  return out;
}

}  // namespace talvero::util
