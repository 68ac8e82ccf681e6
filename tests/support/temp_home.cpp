/*
 * Builds a throwaway home folder, points HOME and the XDG variables at it, and deletes it at the
 * end. One static slot holds the path, so set_up_temp_home() has to run before make_temp_dir();
 * until then the path is empty and new folders would land in the working directory.
 */
#include "support/temp_home.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace talvero::testing {

namespace {
std::filesystem::path& home_slot() {
  static std::filesystem::path home;
  return home;
}
}  // namespace

void set_up_temp_home() {
  std::string pattern = (std::filesystem::temp_directory_path() / "talvero-test-XXXXXX").string();
  // Replaces the X's in place, so afterwards pattern holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  home_slot() = pattern;
  const auto& home = home_slot();
  std::filesystem::create_directories(home / ".local/share");
  std::filesystem::create_directories(home / ".config");
  std::filesystem::create_directories(home / ".cache");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
  // Tests choose the backend address themselves.
  unsetenv("API_BASE_URL");
  unsetenv("TLV_API_BASE_URL");
  unsetenv("TLV_SELF_TEST_RECORDING");
}

void tear_down_temp_home() {
  std::error_code ignored;
  if (!home_slot().empty()) std::filesystem::remove_all(home_slot(), ignored);
}

const std::filesystem::path& temp_home() { return home_slot(); }

std::filesystem::path make_temp_dir(const char* prefix) {
  static std::atomic<int> counter{0};
  // The counter keeps two folders with the same prefix apart.
  auto dir = home_slot() / (std::string(prefix) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace talvero::testing
