#pragma once
// File helpers with error texts in the system's form: "<strerror> (os error N)".

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "util/result.h"

namespace talvero::util {

// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// Creates the folder and its missing ancestors with `mode` (an existing folder is fine).
// Call it qualified (`util::create_directories`): for a path argument an
// unqualified call also finds std::filesystem::create_directories and is ambiguous.
Status create_directories(const std::filesystem::path& dir, mode_t mode = 0700);

// Writes `contents` to `temp_path` (created or truncated with `mode`), fsyncs it,
// renames it over `path` and fsyncs the folder. `path` is never left
// half-written, not even by a power failure: the rename only ever installs a
// file whose bytes are already on disk, so after a crash `path` holds the old
// or the new contents.
// A write that fails removes its temporary file.
Status write_file_atomically(const std::filesystem::path& path, const std::filesystem::path& temp_path,
                             std::string_view contents, mode_t mode = 0600);
// The same with the contents in pieces, written one after the other.
Status write_file_atomically(const std::filesystem::path& path, const std::filesystem::path& temp_path,
                             std::span<const std::string_view> pieces, mode_t mode = 0600);

// The whole file as bytes.
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace talvero::util
