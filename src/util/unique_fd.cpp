#include "util/unique_fd.h"

#include <cerrno>
#include <unistd.h>

#include "util/file_io.h"

namespace talvero::util {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

Status UniqueFd::close() {
  int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0) return fail(os_error_text(errno));
  return {};
}

}  // namespace talvero::util
