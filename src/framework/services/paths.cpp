/*
 * Works out per-user folders from environment variables, falling back to locations below the home
 * folder. The data and config lookups share xdg_folder, which asks home_dir only when the variable
 * gives no absolute path, so a missing home is no error while the variable is usable. runtime_dir
 * has no such fallback and answers nullopt instead.
 */
#include "framework/services/paths.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string_view>
#include <vector>

namespace talvero::framework {

namespace {

// The pointer refers to the environment itself, so callers copy it into a path or use it up before
// returning.
const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

util::Result<std::filesystem::path> xdg_folder(const char* variable, const char* fallback_below_home) {
  if (const char* value = non_empty_env(variable)) {
    std::filesystem::path path(value);
    if (path.is_absolute()) return path;
  }
  auto home = home_dir();
  if (!home) return home;
  return home.value() / fallback_below_home;
}

}  // namespace

util::Result<std::filesystem::path> home_dir() { return home_dir(::getuid()); }

util::Result<std::filesystem::path> home_dir(uid_t user) {
  // The user id matters only when HOME is unset or empty.
  if (const char* home = non_empty_env("HOME")) return std::filesystem::path(home);

  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no suggestion, hence the fixed size.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives a return value of 0 with a null result, so both are checked. The
  // strings in the entry point into buffer, so the folder is copied into a path before buffer goes
  // away.
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return std::filesystem::path(found->pw_dir);
  }
  return util::fail(std::string(kUnknownPathText));
}

util::Result<std::filesystem::path> data_home() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }

std::vector<std::filesystem::path> data_dirs() {
  std::vector<std::filesystem::path> dirs;
  // An unknown home only drops the first entry; the shared folders are still listed.
  if (auto home = data_home()) dirs.push_back(std::move(home).value());
  const char* listed = non_empty_env("XDG_DATA_DIRS");
  std::string_view rest = listed ? listed : "/usr/local/share:/usr/share";
  while (!rest.empty()) {
    auto end = rest.find(':');
    std::filesystem::path dir(rest.substr(0, end));
    // Empty pieces are not absolute either, so "/a::b:/c" adds just /a and /c.
    if (dir.is_absolute()) dirs.push_back(std::move(dir));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  return dirs;
}

util::Result<std::filesystem::path> config_home() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

std::optional<std::filesystem::path> runtime_dir() {
  const char* value = non_empty_env("XDG_RUNTIME_DIR");
  if (!value || !std::filesystem::path(value).is_absolute()) return std::nullopt;
  // lstat does not follow links, so a symbolic link to a suitable folder is refused. The 07777
  // mask includes the set-id and sticky bits, so mode 01700 fails as well.
  struct stat info {};
  // The base-directory rules: owned by the user, and only the user may use it.
  if (::lstat(value, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 07777) != 0700) {
    return std::nullopt;
  }
  return std::filesystem::path(value);
}

util::Result<std::filesystem::path> app_data_dir(std::string_view identifier) {
  auto base = data_home();
  if (!base) return base;
  return base.value() / std::string(identifier);
}

}  // namespace talvero::framework
