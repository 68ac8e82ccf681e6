#include "framework/services/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

#include "util/file_io.h"

namespace talvero::framework {

util::Result<FileLock> FileLock::acquire(const std::filesystem::path& path) {
  util::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return util::fail("Cannot open the lock file " + path.string() + ": " + util::os_error_text(errno));
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return util::fail("Cannot lock " + path.string() + ": " + util::os_error_text(errno));
  }
  return FileLock(std::move(fd));
}

}  // namespace talvero::framework
