#include "platform/linux/xdg_application_catalog.h"

#include <gio/gdesktopappinfo.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "util/glib_owners.h"
#include "util/launch_context.h"
#include "util/unicode.h"

namespace talvero::platform::linux_gio {

namespace fs = std::filesystem;
using util::GCharPtr;
using util::GErrorPtr;
using util::GObjectPtr;

namespace {

// Deeper entries are not looked for; the bound also ends a walk around a
// folder link that points at its own parent.
constexpr int kMaxDepth = 4;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool has_desktop_extension(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension.size() == 8 && util::ascii_lower(extension) == ".desktop";
}

struct FoundEntry {
  std::string id;
  fs::path file;
};

// Appends the entries of `folder`, `depth` levels below the root; the ID is
// the path below the root with "/" turned into "-".
void scan_folder(const fs::path& folder, const std::string& id_prefix, int depth, std::vector<FoundEntry>& found) {
  if (depth > kMaxDepth) return;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
    if (error) return;
    const fs::path& path = it->path();
    const std::string stem_id = id_prefix + path.filename().string();
    if (has_desktop_extension(path)) {
      found.push_back({stem_id, path});
    } else if (it->is_directory(error)) {
      scan_folder(path, stem_id + "-", depth + 1, found);
    }
  }
}

// The entry as the desktop shows it, or none when GIO cannot read it as an
// application or it is hidden from menus. A `Hidden=true` entry passes
// should_show, so it is checked on its own.
std::optional<InstalledApplication> read_entry(const fs::path& file) {
  GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(file.c_str()));
  if (!info) return std::nullopt;
  if (!g_app_info_should_show(G_APP_INFO(info.get())) || g_desktop_app_info_get_is_hidden(info.get())) {
    return std::nullopt;
  }
  GCharPtr name(g_desktop_app_info_get_string(info.get(), G_KEY_FILE_DESKTOP_KEY_NAME));
  if (!name) return std::nullopt;
  return InstalledApplication{name.get(), file.string()};
}

}  // namespace

std::vector<fs::path> application_folders() {
  std::vector<fs::path> roots;
  const std::string data_home = environment("XDG_DATA_HOME");
  if (fs::path(data_home).is_absolute()) {
    roots.emplace_back(data_home);
  } else if (const std::string home = environment("HOME"); !home.empty()) {
    roots.push_back(fs::path(home) / ".local/share");
  }
  std::string data_dirs = environment("XDG_DATA_DIRS");
  if (data_dirs.empty()) data_dirs = "/usr/local/share:/usr/share";
  std::size_t start = 0;
  while (start <= data_dirs.size()) {
    std::size_t end = data_dirs.find(':', start);
    if (end == std::string::npos) end = data_dirs.size();
    const fs::path dir(data_dirs.substr(start, end - start));
    if (dir.is_absolute()) roots.push_back(dir);
    start = end + 1;
  }
  for (auto& root : roots) root /= "applications";
  return roots;
}

std::vector<InstalledApplication> XdgApplicationCatalog::list() {
  // Masking first, over every entry, hidden ones included: an entry of the
  // user's folder hides the system one of the same ID even when it is itself
  // hidden or unreadable.
  std::set<std::string> taken_ids;
  std::vector<std::vector<fs::path>> kept_per_folder;
  for (const auto& folder : application_folders()) {
    std::vector<FoundEntry> found;
    scan_folder(folder, "", 0, found);
    auto& kept = kept_per_folder.emplace_back();
    for (auto& entry : found) {
      if (taken_ids.insert(entry.id).second) kept.push_back(std::move(entry.file));
    }
  }
  // Answered in ascending precedence, so that of two entries with the same
  // name the one of the higher folder comes last.
  std::vector<InstalledApplication> applications;
  for (auto folder = kept_per_folder.rbegin(); folder != kept_per_folder.rend(); ++folder) {
    for (const auto& file : *folder) {
      if (auto application = read_entry(file)) applications.push_back(std::move(*application));
    }
  }
  return applications;
}

util::Status XdgApplicationCatalog::launch(const InstalledApplication& application) {
  GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(application.id.c_str()));
  if (!info) return util::fail("The application entry " + application.id + " could not be read");
  auto context = util::launch_context();
  GError* raw_error = nullptr;
  if (!g_app_info_launch(G_APP_INFO(info.get()), nullptr, context.get(), &raw_error)) {
    GErrorPtr error(raw_error);
    return util::fail(error ? error->message : "the application could not be started");
  }
  return {};
}

}  // namespace talvero::platform::linux_gio
