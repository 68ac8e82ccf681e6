/*
 * Stores each accepted request in a list for its kind and opens nothing on the desktop. A URL must
 * pass the policy check before the planted error is considered, so a refused URL gets the policy's
 * answer even when an error is set. One mutex guards the error and the lists.
 */
#include "framework/headless/recording_opener.h"

#include "framework/services/url_policy.h"

namespace talvero::framework::headless {

util::Status RecordingOpener::open_url(std::string_view url) {
  // The desktop opener's own rule, so headless answers equal the product's.
  if (auto allowed = check_openable_url(url); !allowed) return allowed;
  std::lock_guard lock(mutex_);
  // The error stays until set_error clears it, and a call that fails is not recorded.
  if (error_) return util::fail(*error_);
  urls_.emplace_back(url);
  return {};
}

util::Status RecordingOpener::reveal_item_in_dir(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  if (error_) return util::fail(*error_);
  paths_.push_back(path);
  return {};
}

util::Status RecordingOpener::open_settings_page(SettingsPage page) {
  std::lock_guard lock(mutex_);
  if (error_) return util::fail(*error_);
  settings_pages_.push_back(page);
  return {};
}

void RecordingOpener::set_error(std::optional<std::string> error_text) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error_text);
}

std::vector<std::string> RecordingOpener::opened_urls() const {
  std::lock_guard lock(mutex_);
  // Returned as a copy made under the lock, so later calls do not change what the test holds.
  return urls_;
}

std::vector<std::filesystem::path> RecordingOpener::revealed_paths() const {
  std::lock_guard lock(mutex_);
  return paths_;
}

std::vector<SettingsPage> RecordingOpener::opened_settings_pages() const {
  std::lock_guard lock(mutex_);
  return settings_pages_;
}

}  // namespace talvero::framework::headless
