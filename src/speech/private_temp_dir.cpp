/*
 * Creates a uniquely named directory and ties its lifetime to one object, whose non-empty path
 * marks the duty to delete it.
 */
#include "speech/private_temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "util/file_io.h"

namespace talvero::speech {

util::Result<PrivateTempDir> PrivateTempDir::create(const std::string& prefix) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return util::fail(util::os_error_text(error.value()));
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) return util::fail(util::os_error_text(errno));
  return PrivateTempDir(std::filesystem::path(name.data()));
}

// A moved-from path has an unspecified value; clearing it stops the source's destructor from
// deleting the directory.
PrivateTempDir::PrivateTempDir(PrivateTempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

PrivateTempDir::~PrivateTempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace talvero::speech
