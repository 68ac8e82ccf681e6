#pragma once
// An exclusive flock(2) on a file, held while the object lives. Launches of
// this application take it around every step that looks at or changes the
// single-instance socket, so two of them never act on it at once.

#include <chrono>
#include <filesystem>

#include "util/result.h"
#include "util/unique_fd.h"

namespace talvero::framework {

class FileLock {
 public:
  // Creates the file (owner only) when missing and waits up to `wait` for the
  // lock. Refused, with a text that says why: a symbolic link at the path, and
  // a file that is not a plain file of this user (in a shared folder such as
  // /tmp another user may have made it, and could hold it for ever). The file
  // is never removed: a launch that removed it could leave two launches
  // locking two files.
  static util::Result<FileLock> acquire(const std::filesystem::path& path, std::chrono::milliseconds wait);

 private:
  explicit FileLock(util::UniqueFd fd) : fd_(std::move(fd)) {}
  util::UniqueFd fd_;  // closing it releases the lock
};

}  // namespace talvero::framework
