// Image scaling with the triangle filter, and JPEG encoding.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/glib_owners.h"
#include "util/jpeg_encoding.h"
#include "util/triangle_resize.h"

namespace talvero::util {
namespace {

// One bright column among dark ones, halved: a triangle filter spreads it
// over two target pixels by distance (a box average would give 0,128,0,0).
TEST(TriangleResize, WeighsByDistance) {
  std::vector<std::uint8_t> row(8, 0);
  row[3] = 255;
  EXPECT_EQ(resize_triangle(row, {8, 1}, {4, 1}, 1), (std::vector<std::uint8_t>{0, 96, 32, 0}));
  // The same along the other axis.
  EXPECT_EQ(resize_triangle(row, {1, 8}, {1, 4}, 1), (std::vector<std::uint8_t>{0, 96, 32, 0}));

  // Channels stay apart, and a plain colour stays exactly that colour.
  std::vector<std::uint8_t> plain;
  for (int i = 0; i < 7 * 5; ++i) plain.insert(plain.end(), {200, 10, 90});
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 3 * 2; ++i) expected.insert(expected.end(), {200, 10, 90});
  EXPECT_EQ(resize_triangle(plain, {7, 5}, {3, 2}, 3), expected);
}

TEST(JpegEncoding, DecodesToTheGivenSize) {
  const std::vector<std::uint8_t> rgb(5 * 3 * 3, 128);
  auto jpeg = encode_jpeg(rgb, {5, 3}, 80);
  ASSERT_TRUE(jpeg.ok()) << jpeg.error();
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("jpeg", nullptr));
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(jpeg.value().data()),
                                      jpeg.value().size(), nullptr));
  ASSERT_TRUE(gdk_pixbuf_loader_close(loader.get(), nullptr));
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader.get());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(image), 5);
  EXPECT_EQ(gdk_pixbuf_get_height(image), 3);
}

// Pixels that do not fill the size exactly would be read past their end.
TEST(JpegEncoding, RefusesPixelsThatDoNotMatchTheSize) {
  const std::vector<std::uint8_t> rgb(5 * 3 * 3, 128);
  for (PixelSize size : {PixelSize{0, 3}, PixelSize{5, 0}, PixelSize{6, 3}, PixelSize{5, 2}}) {
    auto jpeg = encode_jpeg(rgb, size, 80);
    ASSERT_FALSE(jpeg.ok()) << size.width << "x" << size.height;
    EXPECT_EQ(jpeg.error(), "The image to encode has no pixels or does not match its size.");
  }
}

}  // namespace
}  // namespace talvero::util
