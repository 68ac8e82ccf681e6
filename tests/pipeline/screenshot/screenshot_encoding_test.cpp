// Making a capture small enough to send: the ladder's sizes, and the JPEG and
// Base64 that come out.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "pipeline/screenshot/screenshot_encoding.h"
#include "util/glib_owners.h"
#include "util/triangle_resize.h"

namespace talvero::pipeline {
namespace {

// The shorter side follows the capture's proportions: 1964 * 1600 / 3024 is 1039.1, hence 1039. A
// capture already inside a rung keeps its size, as 1000x800 does. The longest side may land one
// pixel under the rung, as with 1199 and 999 in the first two rows.
TEST(ScreenshotEncoding, LadderSizes) {
  struct Case {
    util::PixelSize capture;
    std::array<util::PixelSize, 4> rungs;
  };
  const Case cases[] = {
      {{3024, 1964}, {{{1600, 1039}, {1400, 909}, {1199, 779}, {999, 649}}}},
      {{1964, 3024}, {{{1039, 1600}, {909, 1400}, {779, 1199}, {649, 999}}}},
      {{1000, 800}, {{{1000, 800}, {1000, 800}, {1000, 800}, {1000, 800}}}},
      // 562.5 rounds away from zero.
      {{2560, 1440}, {{{1600, 900}, {1400, 788}, {1200, 675}, {1000, 563}}}},
      // A side never shrinks below one pixel.
      {{10000, 1}, {{{1600, 1}, {1400, 1}, {1200, 1}, {1000, 1}}}},
  };
  for (const Case& c : cases) {
    // `rungs` holds four sizes, one for each rung, so a change in the ladder's length needs the
    // same change in the table.
    for (std::size_t i = 0; i < kCompressionLadder.size(); ++i) {
      EXPECT_EQ(rung_size(c.capture, kCompressionLadder[i].longest_side), c.rungs[i])
          << c.capture.width << "x" << c.capture.height << " on rung " << i;
    }
  }
}

// Decodes the kept screenshot's Base64 and JPEG.
util::GObjectPtr<GdkPixbuf> decode(const managers::ScreenshotContext& shot, std::size_t* jpeg_size) {
  gsize length = 0;
  std::unique_ptr<guchar, util::GFree> bytes(g_base64_decode(shot.image_base64.c_str(), &length));
  *jpeg_size = length;
  // Naming the type makes the loader accept JPEG data only, so another image format fails here
  // instead of being detected and decoded.
  util::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("jpeg", nullptr));
  EXPECT_TRUE(gdk_pixbuf_loader_write(loader.get(), bytes.get(), length, nullptr));
  // Closing tells the loader that no more data will come, so a truncated JPEG is reported here,
  // before the pixbuf is fetched.
  EXPECT_TRUE(gdk_pixbuf_loader_close(loader.get(), nullptr));
  // The loader owns the pixbuf it returns and goes away at the end of this function, so the caller
  // needs a reference of its own.
  return util::ref_object(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

std::vector<std::uint8_t> solid_rgba(util::PixelSize size, std::array<std::uint8_t, 4> colour) {
  std::vector<std::uint8_t> pixels;
  // Widening the first factor makes the whole product std::size_t: 3024 * 1964 * 4 is 23,756,544
  // bytes.
  pixels.reserve(std::size_t{size.width} * size.height * 4);
  for (std::size_t i = 0; i < std::size_t{size.width} * size.height; ++i) {
    pixels.insert(pixels.end(), colour.begin(), colour.end());
  }
  return pixels;
}

TEST(ScreenshotEncoding, LargeCaptureBecomesAJpegOfTheFirstRung) {
  const util::PixelSize capture{3024, 1964};
  auto shot = compress_screenshot(solid_rgba(capture, {30, 140, 220, 255}), capture);
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_EQ(shot.value().mime_type, "image/jpeg");
  EXPECT_EQ(shot.value().width, 1600u);
  EXPECT_EQ(shot.value().height, 1039u);
  // Standard alphabet, padded with "=" to a multiple of four.
  const std::string& text = shot.value().image_base64;
  EXPECT_EQ(text.size() % 4, 0u);
  // Cuts the padding off the end. For empty text, find_last_not_of gives npos, and adding 1 wraps
  // to 0, which leaves an empty body.
  const std::string body = text.substr(0, text.find_last_not_of('=') + 1);
  EXPECT_LE(text.size() - body.size(), 2u);
  EXPECT_TRUE(std::all_of(body.begin(), body.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; }));

  std::size_t jpeg_size = 0;
  auto image = decode(shot.value(), &jpeg_size);
  ASSERT_TRUE(image);
  // byte_size counts the JPEG's bytes, not the longer Base64 text.
  EXPECT_EQ(jpeg_size, shot.value().byte_size);
  EXPECT_EQ(gdk_pixbuf_get_width(image.get()), 1600);
  EXPECT_EQ(gdk_pixbuf_get_height(image.get()), 1039);
  // The middle of a 1600x1039 image is row 519, column 800. Rows are stepped by rowstride because
  // they may be padded beyond width times channels.
  const guchar* centre = gdk_pixbuf_get_pixels(image.get()) + 519 * gdk_pixbuf_get_rowstride(image.get()) +
                         800 * gdk_pixbuf_get_n_channels(image.get());
  // JPEG is lossy, so even a flat colour may come back a few steps off.
  EXPECT_NEAR(centre[0], 30, 4);
  EXPECT_NEAR(centre[1], 140, 4);
  EXPECT_NEAR(centre[2], 220, 4);
}

TEST(ScreenshotEncoding, TooLargeOnEveryRungNamesTheLastRung) {
  const util::PixelSize capture{3024, 1964};
  // The limit of 100 is too small for any rung, since a JPEG's tables alone take more than that,
  // so the ladder runs out at 999x649.
  auto shot = compress_screenshot(solid_rgba(capture, {0, 0, 0, 255}), capture, 100);
  ASSERT_FALSE(shot);
  EXPECT_TRUE(std::regex_match(shot.error(), std::regex(R"(Compressed screenshot was still too large \(\d+ base64 bytes at 999x649\)\.)")))
      << shot.error();
}

TEST(ScreenshotEncoding, PixelsThatDoNotMatchTheSizeAreRefused) {
  // This is 60 bytes where 4x4 RGBA needs 64. The empty buffer below does match its 0x0 size, so
  // there the size itself has to be refused.
  const std::vector<std::uint8_t> short_of_one(4 * 4 * 4 - 4, 0);
  const std::vector<std::uint8_t> none;
  EXPECT_FALSE(compress_screenshot(short_of_one, {4, 4}));
  EXPECT_FALSE(compress_screenshot(none, {0, 0}));
}

}  // namespace
}  // namespace talvero::pipeline
