/*
 * Checks how launch at login is switched on and off through a desktop entry below the XDG config
 * folder, and how the program path is written into its Exec line. The first test walks one entry
 * through its whole life in a temporary folder: absent, written, kept, rewritten for another path,
 * removed. Its steps build on each other, so they can't be reordered. The other two tests touch no
 * entry; they compare the computed path and the quoted Exec value with fixed texts.
 */
#include "framework/services/xdg_launch_at_login.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "framework/services/desktop_entry.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "util/file_io.h"

namespace talvero::framework {
namespace {

using testing::ScopedEnv;

TEST(XdgLaunchAtLogin, EnableWritesTheEntryAndDisableRemovesIt) {
  auto config = testing::make_temp_dir("config");
  ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
  XdgLaunchAtLogin autostart("Talvero", "/opt/talvero/talvero");
  auto entry = config / "autostart" / "Talvero.desktop";
  EXPECT_EQ(autostart.entry_path().value(), entry);

  EXPECT_FALSE(autostart.is_enabled().value());
  EXPECT_TRUE(autostart.disable().ok()) << "disabling an absent entry succeeds";

  // ASSERT stops the test here on failure, since the steps below read the entry this call writes.
  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_TRUE(autostart.is_enabled().value());
  EXPECT_EQ(util::read_file(entry).value(),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Talvero\n"
            "Exec=\"/opt/talvero/talvero\"\n"
            "X-GNOME-Autostart-enabled=true\n");
  // Enabling again keeps an entry that already says this (the same file, not
  // a rewrite), and rewrites one that says something else.
  const auto inode = [&] {
    // Comparing contents could not tell a kept file from an identical new one renamed into its
    // place; the inode number can.
    struct stat info {};
    EXPECT_EQ(::stat(entry.c_str(), &info), 0);
    return info.st_ino;
  };
  const auto first = inode();
  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_EQ(inode(), first) << "an unchanged entry is not rewritten";
  // The same name gives the same entry path, so only the Exec line differs and enable() must
  // replace the text.
  XdgLaunchAtLogin moved("Talvero", "/usr/local/bin/talvero");
  ASSERT_TRUE(moved.enable().ok());
  EXPECT_NE(util::read_file(entry).value().find("Exec=\"/usr/local/bin/talvero\"\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(entry.string() + ".tmp"));

  ASSERT_TRUE(autostart.disable().ok());
  EXPECT_FALSE(autostart.is_enabled().value());
  EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST(XdgLaunchAtLogin, DefaultsToDotConfigBelowHome) {
  // Only the path is asked for, so the home folder named here need not exist.
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home("HOME", "/home/someone");
  XdgLaunchAtLogin autostart("Talvero", "/usr/bin/talvero");
  EXPECT_EQ(autostart.entry_path().value(), "/home/someone/.config/autostart/Talvero.desktop");
}

TEST(DesktopExecValue, QuotesAndEscapesThePath) {
  // Two escapes stack up. Quoting the argument turns a double quote into backslash and quote, then
  // the desktop file's string rule doubles that backslash. A backslash in the path therefore ends
  // up as four, while a newline meets only the second rule and becomes one backslash and an n. A
  // percent sign is doubled because Exec uses it for field codes.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/talvero", R"("/usr/bin/talvero")"},
      {"/opt/My Apps/talvero", R"("/opt/My Apps/talvero")"},
      {"/opt/a\"b/t", R"("/opt/a\\"b/t")"},
      {"/opt/$HOME/`x`/t", R"("/opt/\\$HOME/\\`x\\`/t")"},
      {"/opt/back\\slash/t", R"("/opt/back\\\\slash/t")"},
      {"/opt/100%/t", R"("/opt/100%%/t")"},
      {"/opt/semi;colon&amp/t", R"("/opt/semi;colon&amp/t")"},
      {"/opt/new\nline/t", R"("/opt/new\nline/t")"},
  };
  for (const auto& [path, exec] : cases) EXPECT_EQ(desktop_exec_value(path), exec) << path;
}

}  // namespace
}  // namespace talvero::framework
