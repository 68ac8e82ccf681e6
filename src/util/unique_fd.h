#pragma once
// Owns a file descriptor and closes it when it goes.

#include <utility>

#include "util/result.h"

namespace talvero::util {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes the descriptor held (ignoring a close error) and takes `fd`.
  void reset(int fd = -1);
  // Closes the descriptor and reports the close error, for a file whose
  // written data must be known to have reached the system. close(2) is not
  // retried on EINTR: on Linux the descriptor is gone either way.
  Status close();

 private:
  int fd_ = -1;
};

}  // namespace talvero::util
