// The tray under the test X server, which has no tray host: showing succeeds
// without an icon on screen, the icon file sits in a private folder, and menu
// items run their action with their id.

#include <sys/stat.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/default_window_icon.h"
#include "framework/gtk/app_indicator_tray.h"
#include "gtk_test_support.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"

namespace talvero::framework::gtk {
namespace {

RgbaImage red_square() {
  RgbaImage icon{4, 4, {}, {}};
  for (int i = 0; i < 16; ++i) icon.rgba.insert(icon.rgba.end(), {255, 0, 0, 255});
  return icon;
}

TEST(AppIndicatorTray, ShowsMenuAndRunsItems) {
  TALVERO_REQUIRE_DISPLAY();
  std::vector<std::string> activated;
  std::filesystem::path folder;
  {
    AppIndicatorTray tray;
    auto shown = tray.show(red_square(), "Talvero",
                           {{"open", "Open Talvero", false}, {"", "", true}, {"quit", "Quit", false}},
                           [&](const std::string& id) { activated.push_back(id); });
    ASSERT_TRUE(shown) << shown.error();
    folder = tray.icon_folder();
    struct stat info{};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().extension(), ".png");

    EXPECT_TRUE(tray.activate_item("quit"));
    EXPECT_TRUE(tray.activate_item("open"));
    EXPECT_FALSE(tray.activate_item("missing"));
    EXPECT_EQ(activated, (std::vector<std::string>{"quit", "open"}));

    // A bad image is refused and leaves the shown tray alone.
    EXPECT_FALSE(tray.show(RgbaImage{4, 4, {1, 2, 3}, {}}, "Talvero", {}, nullptr));
    EXPECT_TRUE(tray.activate_item("open"));
  }
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the icon folder is removed with the tray";
}

// The icon folder goes into the runtime folder only when it passes the same
// check as the single-instance socket's: ours, mode 0700.
TEST(AppIndicatorTray, IconFolderIsInTheRuntimeFolderOnlyWhenItIsPrivate) {
  TALVERO_REQUIRE_DISPLAY();
  const auto runtime = talvero::testing::make_temp_dir("tray-runtime");
  talvero::testing::ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
  struct Case {
    std::filesystem::perms mode;
    std::filesystem::path parent;
  };
  for (const auto& c : {Case{std::filesystem::perms::all, g_get_tmp_dir()}, Case{std::filesystem::perms::owner_all, runtime}}) {
    std::filesystem::permissions(runtime, c.mode);
    AppIndicatorTray tray;
    ASSERT_TRUE(tray.show(red_square(), "Talvero", {}, nullptr));
    EXPECT_EQ(tray.icon_folder().parent_path(), c.parent);
  }
}

// The default icon comes with a PNG made at build time, which the tray writes
// as it is: it must be the very picture of the icon's pixels.
TEST(AppIndicatorTray, DefaultIconFileIsItsPixels) {
  TALVERO_REQUIRE_DISPLAY();
  const RgbaImage& icon = app::default_window_icon();
  ASSERT_FALSE(icon.png.empty());
  AppIndicatorTray tray;
  ASSERT_TRUE(tray.show(icon, "Talvero", {}, nullptr));
  const auto file = std::filesystem::directory_iterator(tray.icon_folder())->path();

  GError* raw_error = nullptr;
  util::GObjectPtr<GdkPixbuf> read(gdk_pixbuf_new_from_file(file.c_str(), &raw_error));
  util::GErrorPtr error(raw_error);
  ASSERT_TRUE(read) << (error ? error->message : "");
  ASSERT_EQ(gdk_pixbuf_get_width(read.get()), static_cast<int>(icon.width));
  ASSERT_EQ(gdk_pixbuf_get_height(read.get()), static_cast<int>(icon.height));
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(read.get()));
  const int stride = gdk_pixbuf_get_rowstride(read.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(read.get());
  for (std::uint32_t row = 0; row < icon.height; ++row) {
    ASSERT_EQ(std::memcmp(pixels + static_cast<std::size_t>(row) * stride, icon.rgba.data() + row * icon.width * 4,
                          icon.width * 4),
              0)
        << "row " << row;
  }
}

}  // namespace
}  // namespace talvero::framework::gtk
