// The assistant's platform services on a real X server: the GDK capture
// reads a window of another process in its colour, and the XDG catalog opens
// a desktop entry of a temporary data folder by name (its command records
// that it ran) but never a hidden one.

#include <gdk/gdk.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "gtk_test_support.h"
#include "pipeline/applications/open_application.h"
#include "platform/linux/gdk_screen_capture.h"
#include "platform/linux/xdg_application_catalog.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "support/wait_for.h"

namespace talvero::platform {
namespace {

namespace fs = std::filesystem;

// The colour_window helper; closing its standard input ends it.
class ColourWindow {
 public:
  // Answers once the helper says its window is mapped (10 s at most).
  bool start(const std::string& colour, int x, int y, int width, int height) {
    std::string program = TALVERO_COLOUR_WINDOW;
    std::array<std::string, 5> args{colour, std::to_string(x), std::to_string(y), std::to_string(width),
                                    std::to_string(height)};
    char* argv[] = {program.data(), args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), nullptr};
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_,
                                  &input_, &output_, nullptr, nullptr)) {
      return false;
    }
    std::string said;
    pollfd ready{output_, POLLIN, 0};
    char buffer[64];
    while (said.find("mapped\n") == std::string::npos && poll(&ready, 1, 10000) > 0) {
      const ssize_t count = read(output_, buffer, sizeof buffer);
      if (count <= 0) return false;
      said.append(buffer, static_cast<std::size_t>(count));
    }
    return said.find("mapped\n") != std::string::npos;
  }
  ~ColourWindow() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0) {
      waitpid(pid_, nullptr, 0);
      g_spawn_close_pid(pid_);
    }
  }

 private:
  GPid pid_ = 0;
  int input_ = -1;
  int output_ = -1;
};

std::array<std::uint8_t, 4> pixel_at(const CapturedImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * image.width + x) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

TEST(ScreenCaptureDesktop, CapturesAWindowOfAnotherProcessInItsColour) {
  TALVERO_REQUIRE_DISPLAY();
  ColourWindow window;
  ASSERT_TRUE(window.start("3366cc", 100, 120, 300, 200));

  GdkMonitor* primary = gdk_display_get_primary_monitor(gdk_display_get_default());
  if (!primary) primary = gdk_display_get_monitor(gdk_display_get_default(), 0);
  ASSERT_NE(primary, nullptr);
  GdkRectangle area;
  gdk_monitor_get_geometry(primary, &area);
  const int scale = gdk_monitor_get_scale_factor(primary);

  linux_gdk::GdkScreenCapture capture;
  std::optional<CapturedImage> image;
  std::string error;
  // The server paints the window's background once it is mapped; the wait
  // covers a server that is slow to do so.
  const bool seen = testing::wait_for([&] {
    auto captured = capture.capture_main_display();
    if (!captured) {
      error = captured.error();
      return false;
    }
    image = std::move(captured).value();
    return pixel_at(*image, 250, 220) == std::array<std::uint8_t, 4>{0x33, 0x66, 0xcc, 0xff};
  });
  ASSERT_TRUE(image) << error;
  EXPECT_TRUE(seen) << "the window's centre was never captured in its colour";
  EXPECT_EQ(image->width, static_cast<std::uint32_t>(area.width * scale));
  EXPECT_EQ(image->height, static_cast<std::uint32_t>(area.height * scale));
  EXPECT_EQ(image->rgba.size(), std::size_t{image->width} * image->height * 4);
  EXPECT_NE(pixel_at(*image, 50, 50), (std::array<std::uint8_t, 4>{0x33, 0x66, 0xcc, 0xff}));
}

void write_entry(const fs::path& file, const std::string& name, const fs::path& marker, const std::string& extra) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=touch " << marker.string()
                      << "\n" << extra;
}

TEST(ApplicationCatalogDesktop, OpensAnEntryByNameAndNeverAHiddenOne) {
  TALVERO_REQUIRE_DISPLAY();
  const fs::path data_home = testing::make_temp_dir("data-home");
  const fs::path markers = testing::make_temp_dir("markers");
  testing::ScopedEnv home("XDG_DATA_HOME", data_home.c_str());
  // Only the temporary entries; the system's own are not read.
  const fs::path data_dirs = testing::make_temp_dir("data-dirs");
  testing::ScopedEnv dirs("XDG_DATA_DIRS", data_dirs.c_str());
  // GIO announces launches on the session bus; with none it must not start one.
  const std::string no_bus = "unix:path=" + (markers / "no-bus").string();
  testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", no_bus.c_str());
  write_entry(data_home / "applications/org.talvero.Probe.desktop", "Talvero Probe", markers / "probe-ran", "");
  write_entry(data_home / "applications/zephyr.desktop", "Zephyr Notes", markers / "hidden-ran", "Hidden=true\n");

  pipeline::PipelineContext context;
  context.applications = std::make_shared<linux_gio::XdgApplicationCatalog>();
  auto opened = pipeline::open_application_by_name(context, " talvero probe ");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened.value(), "Talvero Probe");
  EXPECT_TRUE(testing::wait_for([&] { return fs::exists(markers / "probe-ran"); }))
      << "the entry's command never ran";

  auto hidden = pipeline::open_application_by_name(context, "Zephyr Notes");
  ASSERT_FALSE(hidden);
  EXPECT_EQ(hidden.error(), "Could not find an installed app named \"Zephyr Notes\".");
}

}  // namespace
}  // namespace talvero::platform
