#pragma once
// Which installed desktop entries show a settings page on which desktop. The
// desktop's own panels come first (by $XDG_CURRENT_DESKTOP), then the volume
// controls that run anywhere.

#include <string>
#include <string_view>
#include <vector>

#include "framework/opener.h"

namespace talvero::framework {

// The desktop-file IDs to try for `page`, best first. `current_desktop` is
// $XDG_CURRENT_DESKTOP: names joined by ":" ("ubuntu:GNOME"), matched without
// regard to letter case. Empty for a page that no desktop has.
std::vector<std::string> settings_page_entries(SettingsPage page, std::string_view current_desktop);

// The error shown when none of the entries is installed.
std::string no_settings_page_text(SettingsPage page);

}  // namespace talvero::framework
