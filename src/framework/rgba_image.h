#pragma once
// An image as straight (not premultiplied) RGBA pixels, row by row: the
// default window icon, also shown by the tray.

#include <cstdint>
#include <vector>

namespace talvero::framework {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
  // The same picture as a PNG file when one was made ahead (the default icon
  // is, at build time); empty otherwise. The tray writes it out as it is.
  std::vector<std::uint8_t> png;

  // True when there are pixels and exactly as many bytes as they need.
  bool valid() const {
    return width != 0 && height != 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4;
  }
};

}  // namespace talvero::framework
