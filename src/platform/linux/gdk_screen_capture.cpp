/*
 * Picks a monitor, reads its rectangle of the root window into a pixbuf and repacks that as RGBA
 * without row padding. A missing display or monitor, a failed read and an unsupported pixel form
 * each end the capture with their own failure text. The pixbuf is owned here and freed once its
 * pixels are copied.
 */
#include "platform/linux/gdk_screen_capture.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "util/glib_owners.h"

namespace talvero::platform::linux_gdk {

namespace {

// More monitors than this are not looked at.
constexpr int kMaxMonitors = 16;

GdkMonitor* main_monitor(GdkDisplay* display) {
  const int count = std::min(gdk_display_get_n_monitors(display), kMaxMonitors);
  for (int index = 0; index < count; ++index) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, index);
    if (monitor && gdk_monitor_is_primary(monitor)) return monitor;
  }
  // No primary among the monitors looked at: with 20 monitors and the primary at index 17, this
  // answers monitor 0. The display owns the monitor, so it is not to be unreferenced.
  return count > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

// GdkPixbuf rows may be padded and may lack alpha; the capture is packed RGBA.
util::Result<CapturedImage> to_rgba(GdkPixbuf* pixbuf) {
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  // The copy below reads one byte per channel and steps by 3 or 4, so other layouts must be turned
  // away first.
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4) ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
    return util::fail("The screen's pixels are not in an 8-bit RGB form");
  }
  CapturedImage image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  std::uint8_t* out = image.rgba.data();
  for (std::size_t y = 0; y < image.height; ++y) {
    // Rows start at multiples of the stride: 5 pixels of 3 channels fill 15 bytes, but with a
    // stride of 16 the second row starts at byte 16.
    const guint8* in = pixels + y * stride;
    for (std::size_t x = 0; x < image.width; ++x, in += channels, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      // Without an alpha channel the pixel counts as opaque.
      out[3] = channels == 4 ? in[3] : 255;
    }
  }
  return image;
}

}  // namespace

util::Result<CapturedImage> GdkScreenCapture::capture_main_display() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? main_monitor(display) : nullptr;
  if (!monitor) return util::fail(std::string(kNoDisplayText));

  // The geometry is in logical pixels; the pixbuf comes back at the window's
  // scale factor, that is in physical pixels.
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  util::GObjectPtr<GdkPixbuf> pixbuf(
      gdk_pixbuf_get_from_window(root, area.x, area.y, area.width, area.height));
  if (!pixbuf) return util::fail("The screen's pixels could not be read");
  return to_rgba(pixbuf.get());
}

}  // namespace talvero::platform::linux_gdk
