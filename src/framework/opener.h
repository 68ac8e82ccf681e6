#pragma once
// Opening links and revealing files with the desktop's handlers. Registered as
// a service; the application reaches it through `AppHandle::opener()`.

#include <filesystem>
#include <string_view>

#include "framework/app.h"
#include "util/result.h"

namespace talvero::framework {

// The desktop settings that the permission steps and the sound links lead to.
enum class SettingsPage { accessibility, microphone, sound_input };

class Opener : public Service {
 public:
  std::string name() const override { return "opener"; }
  util::Status init(AppHandle) override { return {}; }
  // Opens `url` with the desktop's handler for its scheme.
  virtual util::Status open_url(std::string_view url) = 0;
  // Shows the file in its folder.
  virtual util::Status reveal_item_in_dir(const std::filesystem::path& path) = 0;
  // Opens the desktop's own settings for `page`; an error text the user can
  // read when the desktop has none installed.
  virtual util::Status open_settings_page(SettingsPage page) = 0;
};

}  // namespace talvero::framework
