// The tray under the test X server, which has no tray host: showing succeeds
// without an icon on screen, the icon file sits in a private folder, and menu
// items run their action with their id.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/gtk/app_indicator_tray.h"
#include "gtk_test_support.h"

namespace talvero::framework::gtk {
namespace {

RgbaImage red_square() {
  RgbaImage icon{4, 4, {}};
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
    EXPECT_FALSE(tray.show(RgbaImage{4, 4, {1, 2, 3}}, "Talvero", {}, nullptr));
    EXPECT_TRUE(tray.activate_item("open"));
  }
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the icon folder is removed with the tray";
}

}  // namespace
}  // namespace talvero::framework::gtk
