// The XDG application catalog on temporary data folders: which folders are
// read, masking by desktop-file ID, the entries left out, the walk's depth and
// the order of the answer. GIO reads the entries; nothing is launched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/xdg_application_catalog.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"

namespace talvero::platform::linux_gio {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, because an ofstream does not make them and its failure would
// pass silently, leaving the entry merely absent. The extra text lands after the fixed keys in the
// same group, so a caller can add a key or repeat one; for a repeated key the last value wins.
void write_entry(const fs::path& file, const std::string& name, const std::string& extra = "") {
  fs::create_directories(file.parent_path());
  // The temporary stream is closed at the end of this statement, so the whole entry is on disk
  // before the catalog looks.
  std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true\n" << extra;
}

std::vector<std::string> names(const std::vector<InstalledApplication>& list) {
  std::vector<std::string> out;
  for (const auto& application : list) out.push_back(application.name);
  return out;
}

TEST(ApplicationFolders, FromTheEnvironmentWithTheirDefaults) {
  struct Case {
    std::optional<std::string> data_home;
    std::optional<std::string> data_dirs;
    std::vector<std::string> folders;
  };
  const std::string home = testing::temp_home().string();
  // An empty variable must act like an unset one. The order within each list counts too: the
  // user's folder comes first, then the data folders as listed.
  const Case cases[] = {
      {"/h", "/a:/b", {"/h/applications", "/a/applications", "/b/applications"}},
      {std::nullopt,
       std::nullopt,
       {home + "/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
      {"", "", {home + "/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
      // Relative and empty parts are not folders.
      {"relative", "/a::rel:/b/", {home + "/.local/share/applications", "/a/applications", "/b/applications"}},
  };
  for (const auto& c : cases) {
    // An unset variable is passed as nullptr, kept apart from the empty string, which is a case of
    // its own.
    testing::ScopedEnv data_home("XDG_DATA_HOME", c.data_home ? c.data_home->c_str() : nullptr);
    testing::ScopedEnv data_dirs("XDG_DATA_DIRS", c.data_dirs ? c.data_dirs->c_str() : nullptr);
    std::vector<std::string> folders;
    // Normalizing removes a doubled slash, so the part "/b/" compares equal to "/b/applications"
    // however the folder was joined.
    for (const auto& folder : application_folders()) folders.push_back(fs::path(folder).lexically_normal().string());
    EXPECT_EQ(folders, c.folders) << c.data_home.value_or("<unset>") << " / " << c.data_dirs.value_or("<unset>");
  }
}

// Three data folders in falling precedence: user, first, second. The members depend on their order
// of declaration, since dirs is built from first and second, and the two variables take their text
// from user and dirs.
class XdgCatalog : public ::testing::Test {
 protected:
  fs::path user = testing::make_temp_dir("user");
  fs::path first = testing::make_temp_dir("first");
  fs::path second = testing::make_temp_dir("second");
  // The missing folder in the middle makes each test of this fixture also check that such a folder
  // is passed over and second is still read.
  std::string dirs = first.string() + ":/nonexistent/talvero:" + second.string();
  testing::ScopedEnv data_home{"XDG_DATA_HOME", user.c_str()};
  testing::ScopedEnv data_dirs{"XDG_DATA_DIRS", dirs.c_str()};
};

TEST_F(XdgCatalog, MasksByIdThenLeavesOutHiddenEntries) {
  // The user's entry hides the system one of the same ID, even when it is
  // itself hidden, and whatever its name.
  write_entry(user / "applications/editor.desktop", "My Editor", "NoDisplay=true\n");
  write_entry(second / "applications/editor.desktop", "Editor");
  write_entry(user / "applications/viewer.desktop", "Viewer", "Hidden=true\n");
  write_entry(first / "applications/viewer.desktop", "System Viewer");
  // A subfolder's entry has the ID "vendor-tool.desktop".
  write_entry(user / "applications/vendor/tool.desktop", "User Tool");
  write_entry(second / "applications/vendor-tool.desktop", "System Tool");
  // The upper-case suffix is expected in the answer, so the suffix is matched without regard to
  // case.
  write_entry(first / "applications/shown.DESKTOP", "Shown");
  write_entry(first / "applications/nodisplay.desktop", "No Display", "NoDisplay=true\n");
  write_entry(first / "applications/hidden.desktop", "Hidden", "Hidden=true\n");
  // The second Type key overrides the Application one that write_entry has put first.
  write_entry(first / "applications/link.desktop", "Link", "Type=Link\nURL=https://example.com\n");
  std::ofstream(first / "applications/broken.desktop") << "not a key file\n";
  // The content is a valid entry, so the file name alone keeps it out.
  std::ofstream(first / "applications/readme.txt") << "[Desktop Entry]\nType=Application\nName=Text\nExec=true\n";

  auto list = XdgApplicationCatalog().list();
  auto found = names(list);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"Shown", "User Tool"}));
  for (const auto& application : list) {
    if (application.name == "User Tool") {
      // The answer's id is the full path of the file, not the desktop-file ID used for masking, so
      // it shows which of the two tools won.
      EXPECT_EQ(application.id, (user / "applications/vendor/tool.desktop").string());
    }
  }
}

// Folders a/b/c/d are four levels below applications, so deep.desktop is found; e is the fifth
// level, and deeper.desktop is not.
TEST_F(XdgCatalog, WalksFourLevelsDownAndFollowsFolderLinks) {
  write_entry(user / "applications/a/b/c/d/deep.desktop", "Deep");
  write_entry(user / "applications/a/b/c/d/e/deeper.desktop", "Deeper");
  write_entry(first / "elsewhere/linked.desktop", "Linked");
  // The link needs an existing parent folder, and elsewhere lies outside applications, so its
  // entry can be reached only through the link.
  fs::create_directories(first / "applications");
  fs::create_directory_symlink(first / "elsewhere", first / "applications/link");
  // A link back to its own folder ends at the depth bound.
  fs::create_directory_symlink(user / "applications", user / "applications/loop");

  auto found = names(XdgApplicationCatalog().list());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"Deep", "Linked"}));
}

// The three entries share a name but have different IDs, so none masks another. The list runs from
// the lowest precedence to the highest, the reverse of the folders' order, and is compared
// unsorted.
TEST_F(XdgCatalog, AnswersInAscendingPrecedence) {
  write_entry(user / "applications/user-mail.desktop", "Mail");
  write_entry(first / "applications/first-mail.desktop", "Mail");
  write_entry(second / "applications/second-mail.desktop", "Mail");

  std::vector<std::string> ids;
  for (const auto& application : XdgApplicationCatalog().list()) ids.push_back(application.id);
  EXPECT_EQ(ids, (std::vector<std::string>{(second / "applications/second-mail.desktop").string(),
                                           (first / "applications/first-mail.desktop").string(),
                                           (user / "applications/user-mail.desktop").string()}));
}

}  // namespace
}  // namespace talvero::platform::linux_gio
