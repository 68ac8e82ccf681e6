/*
 * Switches launch at login on and off by writing or removing one desktop entry in the autostart
 * folder below the config home. The file is the only state: its presence is what is_enabled
 * reports, and no flag is kept in memory. The path is worked out anew on each call, so it follows
 * the environment.
 */
#include "framework/services/xdg_launch_at_login.h"

#include <system_error>

#include "framework/services/desktop_entry.h"
#include "framework/services/paths.h"
#include "util/file_io.h"

namespace talvero::framework {

XdgLaunchAtLogin::XdgLaunchAtLogin(std::string app_name, std::filesystem::path executable)
    : app_name_(std::move(app_name)), executable_(std::move(executable)) {}

util::Result<std::filesystem::path> XdgLaunchAtLogin::entry_path() const {
  auto config = config_home();
  if (!config) return config;
  return config.value() / "autostart" / (app_name_ + ".desktop");
}

util::Status XdgLaunchAtLogin::enable() {
  auto path = entry_path();
  if (!path) return util::fail(path.error());
  const std::string text = autostart_entry_text(app_name_, executable_);
  // Enabled at every start: an entry that already says this costs one read,
  // not a rewrite with two fsyncs.
  if (auto current = util::read_file(path.value()); current && current.value() == text) return {};
  // The folder must exist before the temporary file can be created in it.
  if (auto made = util::create_directories(path.value().parent_path()); !made) return made;
  auto temp = path.value();
  // Appends to the file name without a separator, so the temporary file sits beside the entry, on
  // the same file system, as a rename needs.
  temp += ".tmp";
  return util::write_file_atomically(path.value(), temp, text, 0644);
}

util::Status XdgLaunchAtLogin::disable() {
  auto path = entry_path();
  if (!path) return util::fail(path.error());
  std::error_code error;
  std::filesystem::remove(path.value(), error);  // false without error when absent
  if (error) return util::fail(util::os_error_text(error.value()));
  return {};
}

util::Result<bool> XdgLaunchAtLogin::is_enabled() const {
  auto path = entry_path();
  if (!path) return util::fail(path.error());
  std::error_code error;
  // Only existence counts; the contents are not compared. A missing file gives false with no error
  // set.
  bool exists = std::filesystem::exists(path.value(), error);
  if (error) return util::fail(util::os_error_text(error.value()));
  return exists;
}

}  // namespace talvero::framework
