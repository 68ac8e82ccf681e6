#pragma once
// An Opener for tests: refuses what the desktop opener refuses, records what
// it was asked to open, and fails with a set error text when told to.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/opener.h"

namespace talvero::framework::headless {

class RecordingOpener final : public Opener {
 public:
  util::Status open_url(std::string_view url) override;
  util::Status reveal_item_in_dir(const std::filesystem::path& path) override;
  util::Status open_settings_page(SettingsPage page) override;

  // Every later call fails with `error_text` (none: succeed again).
  void set_error(std::optional<std::string> error_text);
  std::vector<std::string> opened_urls() const;
  std::vector<std::filesystem::path> revealed_paths() const;
  std::vector<SettingsPage> opened_settings_pages() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> error_;
  std::vector<std::string> urls_;
  std::vector<std::filesystem::path> paths_;
  std::vector<SettingsPage> settings_pages_;
};

}  // namespace talvero::framework::headless
