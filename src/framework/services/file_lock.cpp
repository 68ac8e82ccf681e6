#include "framework/services/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

#include "util/file_io.h"

namespace talvero::framework {

namespace {

// flock(2) cannot wait with a time limit, so a held lock is tried again at
// this pace until the limit.
constexpr std::chrono::milliseconds kRetryPause{20};

util::Error not_ours(const std::filesystem::path& path, uid_t owner) {
  return util::fail("The lock file " + path.string() + " belongs to another user (user id " + std::to_string(owner) +
                    "), who can keep this application from starting; it was left in place. Have it removed, or set " +
                    "XDG_RUNTIME_DIR to a folder of your own with mode 0700");
}

}  // namespace

util::Result<FileLock> FileLock::acquire(const std::filesystem::path& path, std::chrono::milliseconds wait) {
  util::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) {
    const int open_error = errno;
    // A shared sticky folder refuses to open another user's file for writing.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && info.st_uid != ::getuid()) return not_ours(path, info.st_uid);
    return util::fail("Cannot open the lock file " + path.string() + ": " + util::os_error_text(open_error));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    return util::fail("Cannot inspect the lock file " + path.string() + ": " + util::os_error_text(errno));
  }
  if (info.st_uid != ::getuid()) return not_ours(path, info.st_uid);
  if (!S_ISREG(info.st_mode)) return util::fail("The lock file " + path.string() + " is no plain file; it was left in place");
  // Ours, but others could open it and hold the lock: owner only again.
  if ((info.st_mode & 077) != 0) ::fchmod(fd.get(), 0600);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return util::fail("Cannot lock " + path.string() + ": " + util::os_error_text(errno));
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return util::fail("Another process held the lock file " + path.string() + " for " +
                        std::to_string(wait.count()) + " ms; gave up waiting for it");
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kRetryPause, deadline - now));
  }
  return FileLock(std::move(fd));
}

}  // namespace talvero::framework
