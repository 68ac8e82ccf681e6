#pragma once
// Installed applications from the desktop entries of the XDG data folders,
// launched through GIO (an argument list, never a shell). Both calls may be
// made from any thread; every list() reads the folders afresh.

#include <filesystem>
#include <vector>

#include "platform/applications.h"

namespace talvero::platform::linux_gio {

// The "applications" folders in precedence order: $XDG_DATA_HOME (default
// ~/.local/share), then each folder of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share). Relative paths in either variable are ignored.
std::vector<std::filesystem::path> application_folders();

class XdgApplicationCatalog final : public ApplicationCatalog {
 public:
  // Entries whose desktop-file ID is held by a folder of higher precedence
  // are masked, and entries hidden from menus are left out. `id` is the
  // entry's file, `name` its untranslated Name.
  std::vector<InstalledApplication> list() override;
  util::Status launch(const InstalledApplication& application) override;
};

}  // namespace talvero::platform::linux_gio
