#include "util/file_io.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "util/unique_fd.h"

namespace talvero::util {

namespace {

// strerror_r comes in two forms (GNU returns the text, XSI fills the buffer);
// overloads pick whichever the C library declares.
[[maybe_unused]] const char* strerror_result(char* gnu_text, const char*) { return gnu_text; }
[[maybe_unused]] const char* strerror_result(int xsi_status, const char* buffer) {
  return xsi_status == 0 ? buffer : nullptr;
}

Error last_os_error() { return fail(os_error_text(errno)); }

bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes every piece with as few calls as the system takes (one, normally).
Status write_all(int fd, std::span<const std::string_view> pieces) {
  std::vector<iovec> left;
  left.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    if (!piece.empty()) left.push_back(iovec{const_cast<char*>(piece.data()), piece.size()});
  }
  std::size_t first = 0;
  while (first < left.size()) {
    const auto count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
    ssize_t written = ::writev(fd, left.data() + first, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    auto done = static_cast<std::size_t>(written);
    while (first < left.size() && done >= left[first].iov_len) done -= left[first++].iov_len;
    if (first < left.size()) {
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
      left[first].iov_len -= done;
    }
  }
  return {};
}

Status fsync_fd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return last_os_error();
  }
  return {};
}

}  // namespace

std::string os_error_text(int error_number) {
  char buffer[256] = {0};
  const char* text = strerror_result(::strerror_r(error_number, buffer, sizeof buffer), buffer);
  std::string out = text ? text : ("Unknown error " + std::to_string(error_number));
  out += " (os error ";
  out += std::to_string(error_number);
  out += ")";
  return out;
}

// As Rust's create_dir_all: try the folder, create the missing parent on ENOENT,
// and count a folder that exists afterwards (made by a racing creator too) as success.
// New folders get `mode` as masked by the umask, as mkdir(2) does.
Status create_directories(const std::filesystem::path& dir, mode_t mode) {
  if (dir.empty()) return {};
  if (::mkdir(dir.c_str(), mode) == 0) return {};
  int error = errno;
  if (error == ENOENT) {
    std::filesystem::path parent = dir.parent_path();
    if (parent.empty() || parent.native().size() >= dir.native().size()) return fail(os_error_text(error));
    if (Status made = util::create_directories(parent, mode); !made) return made;
    if (::mkdir(dir.c_str(), mode) == 0) return {};
    error = errno;
  }
  if (is_folder(dir)) return {};
  return fail(os_error_text(error));
}

namespace {

// The temporary file written with exactly `mode`, open for a later fsync.
Result<UniqueFd> write_temp_file(const std::filesystem::path& temp_path, std::span<const std::string_view> pieces,
                                 mode_t mode) {
  UniqueFd file(::open(temp_path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, mode));
  if (!file.valid()) return last_os_error();
  // open(2) applies the mode only to a new file (and through the umask): set it exactly.
  if (::fchmod(file.get(), mode) != 0) return last_os_error();
  if (Status written = write_all(file.get(), pieces); !written) return fail(written.error());
  return file;
}

// A rename is durable only once the folder's entry is on disk.
Status sync_folder(const std::filesystem::path& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return last_os_error();
  while (::fsync(dir.get()) != 0) {
    if (errno == EINTR) continue;
    // Some file systems cannot sync a folder; the file itself is in place.
    if (errno == EINVAL || errno == ENOTSUP) break;
    return last_os_error();
  }
  return {};
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? "." : folder;
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& path, const std::filesystem::path& temp_path,
                             std::string_view contents, mode_t mode) {
  return write_file_atomically(path, temp_path, std::span<const std::string_view>(&contents, 1), mode);
}

Status write_file_atomically(const std::filesystem::path& path, const std::filesystem::path& temp_path,
                             std::span<const std::string_view> pieces, mode_t mode) {
  auto installed = [&]() -> Status {
    auto file = write_temp_file(temp_path, pieces, mode);
    if (!file) return fail(file.error());
    if (Status synced = fsync_fd(file.value().get()); !synced) return synced;
    if (Status closed = file.value().close(); !closed) return closed;
    if (::rename(temp_path.c_str(), path.c_str()) != 0) return last_os_error();
    return {};
  }();
  if (!installed) {
    // Nothing is left behind; errno of the failure is already in the text.
    ::unlink(temp_path.c_str());
    return installed;
  }
  return sync_folder(folder_of(path));
}

Result<std::string> read_file(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return last_os_error();
  std::string contents;
  struct stat info {};
  if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    contents.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (count == 0) break;
    contents.append(buffer, static_cast<std::size_t>(count));
  }
  return contents;
}

}  // namespace talvero::util
