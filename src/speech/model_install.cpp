#include "speech/model_install.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <system_error>

#include "speech/model_files.h"
#include "util/file_io.h"

namespace talvero::speech {

namespace fs = std::filesystem;

namespace {

util::Status system_failure(const std::error_code& error) { return util::fail(util::os_error_text(error.value())); }

util::Status copy_tree(const fs::path& source, const fs::path& destination) {
  std::error_code error;
  fs::create_directories(destination, error);
  if (error) return system_failure(error);
  fs::directory_iterator entries(source, error);
  if (error) return system_failure(error);
  for (const auto& entry : entries) {
    const fs::path target = destination / entry.path().filename();
    auto kind = entry.symlink_status(error);
    if (error) return system_failure(error);
    if (fs::is_symlink(kind)) continue;
    if (fs::is_directory(kind)) {
      if (auto copied = copy_tree(entry.path(), target); !copied.ok()) return copied;
    } else if (fs::is_regular_file(kind)) {
      fs::copy_file(entry.path(), target, error);
      if (error) return system_failure(error);
    } else {
      return util::fail(util::os_error_text(EINVAL) + ": " + path_text(entry.path().filename()));
    }
  }
  return {};
}

// Puts `staged` where `model_folder` is: an exchange when a model is
// installed (the old one then lies at `staged` and is removed), else a rename.
util::Status swap_in(const fs::path& staged, const fs::path& model_folder) {
  std::error_code error;
  bool installed = fs::exists(fs::symlink_status(model_folder, error));
  if (!installed) {
    fs::rename(staged, model_folder, error);
    return error ? system_failure(error) : util::Status{};
  }
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, model_folder.c_str(), RENAME_EXCHANGE) != 0) {
    // A file system without exchange: remove the old model, then rename.
    if (errno != EINVAL && errno != ENOSYS) return util::fail(util::os_error_text(errno));
    fs::remove_all(model_folder, error);
    if (error) return system_failure(error);
    fs::rename(staged, model_folder, error);
    return error ? system_failure(error) : util::Status{};
  }
  fs::remove_all(staged, error);  // the old model; a leftover is removed by the next install
  return {};
}

// Like the presence test of an installed model, but a link does not count:
// the copy skips links, so a model made of them would install incomplete.
bool holds_model_files(const fs::path& folder, std::span<const std::string_view> required) {
  for (auto name : required) {
    std::error_code error;
    auto kind = fs::symlink_status(folder / name, error);
    if (error || !fs::exists(kind) || fs::is_symlink(kind)) return false;
  }
  return true;
}

}  // namespace

std::optional<fs::path> find_model_source(const fs::path& unpacked, std::span<const std::string_view> required) {
  if (holds_model_files(unpacked, required)) return unpacked;
  std::error_code error;
  fs::directory_iterator entries(unpacked, error);
  if (error) return std::nullopt;
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
    if (error) return std::nullopt;
    auto kind = it->symlink_status(error);
    if (error) return std::nullopt;
    if (fs::is_directory(kind) && holds_model_files(it->path(), required)) return it->path();
  }
  return std::nullopt;
}

util::Status install_model(const fs::path& source, const fs::path& model_folder) {
  std::error_code error;
  fs::create_directories(model_folder.parent_path(), error);
  if (error) return system_failure(error);
  fs::path staged = model_folder;
  staged += ".partial";
  fs::remove_all(staged, error);
  if (error) return system_failure(error);
  if (auto copied = copy_tree(source, staged); !copied.ok()) {
    fs::remove_all(staged, error);
    return copied;
  }
  return swap_in(staged, model_folder);
}

}  // namespace talvero::speech
