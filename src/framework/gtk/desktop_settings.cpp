#include "framework/gtk/desktop_settings.h"

#include <gio/gdesktopappinfo.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/services/paths.h"
#include "framework/services/settings_pages.h"
#include "util/glib_owners.h"
#include "util/launch_context.h"

namespace talvero::framework::gtk {

namespace {

// The entry with this desktop-file ID that the desktop would use, or none.
// The first data folder holding the ID decides, as in the XDG layout: a
// hidden entry there masks the ones below. GIO's own lookup by ID is not
// used because it keeps the folders it saw first for the whole process.
util::GObjectPtr<GDesktopAppInfo> find_entry(const std::string& id) {
  for (const auto& dir : data_dirs()) {
    const auto file = dir / "applications" / id;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) continue;
    // Null when the file is no application entry or its TryExec is missing.
    util::GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(file.c_str()));
    if (!info || g_desktop_app_info_get_is_hidden(info.get())) return {};
    const char* executable = g_app_info_get_executable(G_APP_INFO(info.get()));
    util::GCharPtr found(executable ? g_find_program_in_path(executable) : nullptr);
    if (!found) return {};
    return info;
  }
  return {};
}

}  // namespace

util::Status open_desktop_settings(SettingsPage page) {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  for (const auto& id : settings_page_entries(page, desktop ? desktop : "")) {
    auto info = find_entry(id);
    if (!info) continue;
    auto context = util::launch_context();
    GError* raw_error = nullptr;
    if (g_app_info_launch(G_APP_INFO(info.get()), nullptr, context.get(), &raw_error)) return {};
    util::GErrorPtr error(raw_error);
    return util::fail("Could not open " + id + ": " + (error ? error->message : "it did not start"));
  }
  return util::fail(no_settings_page_text(page));
}

}  // namespace talvero::framework::gtk
