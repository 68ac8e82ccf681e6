/*
 * Hands links and folders to the desktop's default handler through GIO. A link has to pass the URL
 * policy before it is launched; a folder is turned into a file URI here and launched directly.
 */
#include "framework/gtk/gio_opener.h"

#include <gio/gio.h>

#include <string>
#include <system_error>

#include "framework/gtk/desktop_settings.h"
#include "framework/services/url_policy.h"
#include "util/glib_owners.h"
#include "util/launch_context.h"

namespace talvero::framework::gtk {

namespace {

util::Status launch_default_for_uri(const std::string& uri) {
  GError* raw_error = nullptr;
  auto context = util::launch_context();
  if (g_app_info_launch_default_for_uri(uri.c_str(), context.get(), &raw_error)) return {};
  // GIO sets the error only on failure, so ownership is taken here and the success path has
  // nothing to free.
  util::GErrorPtr error(raw_error);
  return util::fail(error ? std::string(error->message) : "could not open " + uri);
}

}  // namespace

util::Status open_with_desktop(std::string_view url) {
  if (auto allowed = check_openable_url(url); !allowed) return allowed;
  return launch_default_for_uri(std::string(url));
}

util::Status GioOpener::open_url(std::string_view url) { return open_with_desktop(url); }

util::Status GioOpener::reveal_item_in_dir(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload does not throw: a path that cannot be examined counts as missing.
  if (!std::filesystem::exists(path, error)) {
    return util::fail("Cannot reveal \"" + path.string() + "\": it does not exist");
  }
  // A directory opens itself; for /a/b.txt the folder /a opens.
  auto folder = std::filesystem::is_directory(path, error) ? path : path.parent_path();
  util::GObjectPtr<GFile> file(g_file_new_for_path(folder.c_str()));
  util::GCharPtr uri(g_file_get_uri(file.get()));
  return launch_default_for_uri(uri.get());
}

util::Status GioOpener::open_settings_page(SettingsPage page) { return open_desktop_settings(page); }

}  // namespace talvero::framework::gtk
