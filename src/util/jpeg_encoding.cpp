/*
 * Wraps the caller's pixels in a pixbuf, lets gdk-pixbuf write them as JPEG into a block it
 * allocates, and copies that block into the returned string.
 */
#include "util/jpeg_encoding.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>

#include "util/glib_owners.h"

namespace talvero::util {

Result<std::string> encode_jpeg(std::span<const std::uint8_t> rgb, PixelSize size, int quality) {
  // The product is computed in std::size_t, and rows carry no padding: a 4 x 2 image needs exactly
  // 4 * 2 * 3 = 24 bytes.
  if (size.width == 0 || size.height == 0 || rgb.size() != std::size_t{size.width} * size.height * 3) {
    return fail(std::string("The image to encode has no pixels or does not match its size."));
  }
  // The pixbuf only borrows the pixels, which outlive it here; saving only reads them.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
      const_cast<std::uint8_t*>(rgb.data()), GDK_COLORSPACE_RGB, FALSE, 8, static_cast<int>(size.width), static_cast<int>(size.height),
      static_cast<int>(size.width * 3), nullptr, nullptr));
  if (!pixbuf) return fail(std::string("Could not prepare the image for JPEG encoding."));

  gchar* buffer = nullptr;
  gsize length = 0;
  GError* raw_error = nullptr;
  const std::string quality_text = std::to_string(quality);
  const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &length, "jpeg", &raw_error, "quality",
                                                   quality_text.c_str(), nullptr);
  // Both out-pointers get an owner before the result is checked, so every return releases them.
  GCharPtr owned(buffer);
  GErrorPtr error(raw_error);
  if (!saved) {
    return fail(std::string("JPEG encoding failed: ") + (error ? error->message : "unknown error"));
  }
  // The length is passed because JPEG data can contain zero bytes, where a C-string copy would
  // stop.
  return std::string(owned.get(), length);
}

}  // namespace talvero::util
