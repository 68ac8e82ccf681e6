#pragma once
// File helpers with error texts in the system's form: "<strerror> (os error N)".

#include <filesystem>
#include <string>
#include <sys/types.h>

#include "util/result.h"
#include "util/unique_fd.h"

namespace talvero::util {

// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// Creates the folder and its missing ancestors with `mode` (an existing folder is fine).
// Call it qualified (`util::create_directories`): for a path argument an
// unqualified call also finds std::filesystem::create_directories and is ambiguous.
Status create_directories(const std::filesystem::path& dir, mode_t mode = 0700);

// Writes `contents` to `temp_path` (created or truncated with `mode`), fsyncs it,
// renames it over `path` and fsyncs the folder. `path` is never left half-written.
Status write_file_atomically(const std::filesystem::path& path, const std::filesystem::path& temp_path,
                             std::string_view contents, mode_t mode = 0600);

// A file already renamed into place whose bytes and folder entry may still be
// only in the system's cache: it survives the process ending, not the machine
// stopping, until `sync` returns. Dropped unsynced, it syncs on the way out.
class PendingSync {
 public:
  PendingSync(UniqueFd file, std::filesystem::path folder);
  PendingSync(PendingSync&&) noexcept = default;
  // No assignment: it would have to sync or drop the file it replaces.
  PendingSync& operator=(PendingSync&&) = delete;
  PendingSync(const PendingSync&) = delete;
  PendingSync& operator=(const PendingSync&) = delete;
  ~PendingSync();

  // Fsyncs the file, then its folder; later calls do nothing.
  Status sync();

 private:
  UniqueFd file_;
  std::filesystem::path folder_;
};

// As write_file_atomically, but renames before anything is fsynced and leaves
// the two fsyncs to the answer: for a caller with something more urgent to do
// first. Readers only ever see the old or the new contents.
Result<PendingSync> write_file_atomically_unsynced(const std::filesystem::path& path,
                                                   const std::filesystem::path& temp_path, std::string_view contents,
                                                   mode_t mode = 0600);

// The whole file as bytes.
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace talvero::util
