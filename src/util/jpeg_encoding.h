#pragma once
// JPEG encoding of 8-bit RGB pixels through gdk-pixbuf.

#include <cstdint>
#include <span>
#include <string>

#include "util/result.h"
#include "util/triangle_resize.h"

namespace talvero::util {

// JPEG bytes of 8-bit RGB pixels (rows without padding); the encoder's text
// on failure.
util::Result<std::string> encode_jpeg(std::span<const std::uint8_t> rgb, PixelSize size, int quality);

}  // namespace talvero::util
