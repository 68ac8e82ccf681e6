// The settings links on fake desktops: desktop entries written into
// temporary XDG data folders, each of which records its own launch.

#include "framework/gtk/desktop_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "util/file_io.h"
#include "util/launch_environment.h"
#include "support/temp_home.h"
#include "support/wait_for.h"

namespace talvero::framework::gtk {
namespace {

namespace fs = std::filesystem;
using talvero::testing::ScopedEnv;

// Checks which installed desktop entry open_desktop_settings picks for a given desktop name and
// page, and what the program it starts inherits. FakeDesktop points the XDG data folders at a
// temporary tree, so entries must be installed before the call and lookups do not depend on the
// machine's own data folders. An entry's Exec writes a file named after the entry, and that file
// is the evidence of a launch. The launch happens in another process, so the tests poll for the
// file before comparing, while expected errors are checked at once.
struct Entry {
  const char* id;
  bool in_user_folder = false;
  const char* extra = "";  // more lines of the [Desktop Entry] group
  const char* exec = nullptr;  // RECORD stands for its launch record; none: touch RECORD
};

// One row of the table: `installed` is what exists, not a preference order, so the first row lists
// pavucontrol before GNOME's panel and still expects the panel.
struct Case {
  const char* what;
  const char* desktop;
  SettingsPage page;
  std::vector<Entry> installed;
  std::optional<std::string> launched;  // none: an error is answered
};

// The id is also the record's name, so a user entry and a system entry with the same id share one
// record, and a test cannot tell from it which of the two ran.
class FakeDesktop {
 public:
  FakeDesktop()
      : root_(talvero::testing::make_temp_dir("fake-desktop")),
        data_home_("XDG_DATA_HOME", (root_ / "user").c_str()),
        data_dirs_("XDG_DATA_DIRS", (root_ / "system").c_str()) {
    // Made up front because touch creates no folders and launched() would throw on a missing one,
    // as in the cases where nothing starts.
    fs::create_directories(root_ / "launched");
  }

  // Its Exec leaves a file named after the entry when it is started.
  void install(const Entry& entry) const {
    const auto folder = root_ / (entry.in_user_folder ? "user" : "system") / "applications";
    fs::create_directories(folder);
    const std::string record = (root_ / "launched" / entry.id).string();
    std::string exec = entry.exec ? entry.exec : "/usr/bin/touch RECORD";
    // The search resumes after the inserted path, so a path that itself contained RECORD would not
    // be expanded again. An Exec with three RECORDs, like the one that writes RECORD.part and
    // moves it, gets all three replaced.
    for (auto at = exec.find("RECORD"); at != std::string::npos; at = exec.find("RECORD", at + record.size())) {
      exec.replace(at, 6, record);
    }
    // The stream is a temporary, closed at the end of this statement, so the entry is on disk
    // before install returns. `extra` lands in the same group and brings its own line ends.
    std::ofstream(folder / entry.id) << "[Desktop Entry]\nType=Application\nName=" << entry.id << "\nExec=" << exec
                                     << "\n" << entry.extra;
  }

  // What an entry's Exec wrote to its launch record.
  std::string read(const std::string& id) const {
    // A missing record and an empty one both give "", which lets callers poll until the text is
    // not empty.
    auto text = util::read_file(root_ / "launched" / id);
    return text ? text.value() : "";
  }

  // The folder's order is unspecified; the comparison holds because it expects exactly one name.
  std::vector<std::string> launched() const {
    std::vector<std::string> ids;
    for (const auto& file : fs::directory_iterator(root_ / "launched")) ids.push_back(file.path().filename());
    return ids;
  }

 private:
  // Declared first because members are initialised in this order and both variables below are
  // built from it.
  fs::path root_;
  ScopedEnv data_home_;
  ScopedEnv data_dirs_;
};

const Entry kGnomeSound{"gnome-sound-panel.desktop"};
const Entry kGnomeMicrophone{"gnome-microphone-panel.desktop"};
// NoDisplay only keeps an entry out of menus, so it must still be chosen; Hidden=true, used in a
// case below, means the entry counts as deleted.
const Entry kKdeAudio{"kcm_pulseaudio.desktop", false, "NoDisplay=true\n"};
const Entry kPavucontrol{"pavucontrol.desktop"};
const Entry kPavucontrolQt{"pavucontrol-qt.desktop"};

TEST(DesktopSettings, OpensTheEntryChosenForTheDesktop) {
  const Case cases[] = {
      {"GNOME's sound panel", "GNOME", SettingsPage::sound_input, {kPavucontrol, kGnomeSound}, "gnome-sound-panel.desktop"},
      {"GNOME's microphone privacy panel", "GNOME", SettingsPage::microphone, {kGnomeSound, kGnomeMicrophone, kPavucontrol},
       "gnome-microphone-panel.desktop"},
      {"a GNOME session named with its distribution", "ubuntu:GNOME", SettingsPage::sound_input, {kGnomeSound},
       "gnome-sound-panel.desktop"},
      {"KDE's audio settings, hidden from menus", "KDE", SettingsPage::microphone, {kKdeAudio, kPavucontrol},
       "kcm_pulseaudio.desktop"},
      {"another desktop uses a mixer, not GNOME's panels", "XFCE", SettingsPage::sound_input,
       {kGnomeSound, kPavucontrol}, "pavucontrol.desktop"},
      {"no desktop named", "", SettingsPage::microphone, {kPavucontrolQt}, "pavucontrol-qt.desktop"},
      {"the user's hidden entry masks the system's", "GNOME", SettingsPage::sound_input,
       {kGnomeSound, {"gnome-sound-panel.desktop", true, "Hidden=true\n"}, kPavucontrol}, "pavucontrol.desktop"},
      {"an entry whose program is missing is passed over", "GNOME", SettingsPage::sound_input,
       {{"gnome-sound-panel.desktop", false, "TryExec=/nonexistent/gnome-control-center\n"}, kPavucontrolQt},
       "pavucontrol-qt.desktop"},
      {"nothing installed", "GNOME", SettingsPage::sound_input, {}, std::nullopt},
      {"accessibility is no setting of any desktop", "GNOME", SettingsPage::accessibility, {kGnomeSound, kPavucontrol},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tree for each case, so entries and launch records of one case cannot satisfy the next.
    FakeDesktop desktop;
    ScopedEnv current("XDG_CURRENT_DESKTOP", c.desktop);
    for (const auto& entry : c.installed) desktop.install(entry);

    auto opened = open_desktop_settings(c.page);
    if (!c.launched) {
      ASSERT_FALSE(opened.ok());
      EXPECT_FALSE(opened.error().empty());
      EXPECT_TRUE(desktop.launched().empty());
      continue;
    }
    ASSERT_TRUE(opened.ok()) << opened.error();
    ASSERT_TRUE(talvero::testing::wait_for([&] { return !desktop.launched().empty(); }));
    // Comparing the whole list also fails when a second entry has been recorded by now.
    EXPECT_EQ(desktop.launched(), std::vector<std::string>{*c.launched});
  }
}

// The speech library's switch, set for this process alone, must not reach the
// programs the application starts: they get the environment it started with.
TEST(DesktopSettings, LaunchedProgramsDoNotInheritTheProcessOnlyVariables) {
  ASSERT_TRUE(util::set_process_only_variables());
  // Proves the variable is really set here; otherwise its absence from the child's environment
  // would show nothing.
  ASSERT_STREQ(std::getenv("ORT_DISABLE_TELEMETRY"), "1");
  FakeDesktop desktop;
  ScopedEnv current("XDG_CURRENT_DESKTOP", "GNOME");
  // Set after the process-only variables and still expected in the child, so an emptied
  // environment would not pass.
  ScopedEnv marker("TLV_TEST_MARKER", "inherited");
  // Written aside and moved in place, so the record appears whole.
  desktop.install({"gnome-sound-panel.desktop", false, "", "/bin/sh -c \"env > RECORD.part && mv RECORD.part RECORD\""});

  ASSERT_TRUE(open_desktop_settings(SettingsPage::sound_input).ok());
  ASSERT_TRUE(talvero::testing::wait_for([&] { return !desktop.read("gnome-sound-panel.desktop").empty(); }));
  const auto environment = desktop.read("gnome-sound-panel.desktop");
  EXPECT_NE(environment.find("TLV_TEST_MARKER=inherited\n"), std::string::npos);
  // Searched without "=", so the variable fails the test whatever its value.
  EXPECT_EQ(environment.find("ORT_DISABLE_TELEMETRY"), std::string::npos) << environment;
}

// Nothing is installed, so each page answers with an error. The sound text is compared whole, the
// other two only by the words that tell the user what is needed.
TEST(DesktopSettings, ErrorsSayWhatToInstall) {
  FakeDesktop desktop;
  ScopedEnv current("XDG_CURRENT_DESKTOP", "GNOME");
  auto sound = open_desktop_settings(SettingsPage::sound_input);
  EXPECT_EQ(sound.error(),
            "No sound settings were found for this desktop. Install a volume control such as pavucontrol, then try "
            "again.");
  auto microphone = open_desktop_settings(SettingsPage::microphone);
  EXPECT_NE(microphone.error().find("pavucontrol"), std::string::npos);
  auto accessibility = open_desktop_settings(SettingsPage::accessibility);
  EXPECT_NE(accessibility.error().find("X11 session"), std::string::npos);
}

}  // namespace
}  // namespace talvero::framework::gtk
