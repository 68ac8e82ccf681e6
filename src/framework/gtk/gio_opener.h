#pragma once
// Opening links and folders with the desktop's handlers through GIO: the
// address is handed to the default application for its scheme, never to a
// shell. Only web, mail and telephone links are opened; settings pages are
// desktop entries.

#include <filesystem>
#include <string_view>

#include "framework/opener.h"
#include "util/result.h"

namespace talvero::framework::gtk {

// Opens an http, https, mailto or tel address; anything else is refused.
util::Status open_with_desktop(std::string_view url);

class GioOpener final : public Opener {
 public:
  util::Status open_url(std::string_view url) override;
  // Opens the folder that holds `path`.
  util::Status reveal_item_in_dir(const std::filesystem::path& path) override;
  // The desktop's settings panel or a volume control (see desktop_settings.h).
  util::Status open_settings_page(SettingsPage page) override;
};

}  // namespace talvero::framework::gtk
