#include "framework/services/paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace talvero::framework {

namespace {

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
  if (const char* home = non_empty_env("HOME")) return std::filesystem::path(home);

  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return std::filesystem::path(found->pw_dir);
  }
  return util::fail(std::string(kUnknownPathText));
}

util::Result<std::filesystem::path> data_home() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }

util::Result<std::filesystem::path> config_home() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

util::Result<std::filesystem::path> app_data_dir(std::string_view identifier) {
  auto base = data_home();
  if (!base) return base;
  return base.value() / std::string(identifier);
}

}  // namespace talvero::framework
