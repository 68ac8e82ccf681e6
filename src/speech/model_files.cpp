/*
 * Answers status and removal requests for an installed model as JSON. Both first resolve the
 * model's folder from the application-support result, and an error in that result is passed on in
 * the answer without touching the disk.
 */
#include "speech/model_files.h"

#include <system_error>

#include "util/file_io.h"
#include "util/unicode.h"

namespace talvero::speech {

namespace fs = std::filesystem;

bool all_model_files_present(const fs::path& folder, std::span<const std::string_view> required) {
  for (auto name : required) {
    std::error_code error;
    // The error code keeps a failed lookup from throwing; a name that cannot be checked counts as
    // missing.
    if (!fs::exists(folder / name, error)) return false;
  }
  return true;
}

util::Json model_status(const util::Result<fs::path>& app_support_dir, const ModelDescriptor& model) {
  auto folder = model_dir(app_support_dir, model.location);
  if (!folder.ok()) return util::Json{{"downloaded", false}, {"modelPath", ""}, {"error", folder.error()}};
  return util::Json{{"downloaded", all_model_files_present(folder.value(), model.location.required_files)},
                    {"modelPath", path_text(folder.value())}};
}

util::Json delete_model_files(const util::Result<fs::path>& app_support_dir, const ModelDescriptor& model) {
  auto folder = model_dir(app_support_dir, model.location);
  if (!folder.ok()) return util::Json{{"success", false}, {"error", folder.error()}};
  std::error_code error;
  // Reads the entry itself rather than a link's target, so a dangling link still counts as present
  // and is removed.
  auto status = fs::symlink_status(folder.value(), error);
  if (error || !fs::exists(status)) return util::Json{{"success", true}};
  // remove_all does not follow a link at the top: it removes the link itself.
  fs::remove_all(folder.value(), error);
  if (error) return util::Json{{"success", false}, {"error", util::os_error_text(error.value())}};
  return util::Json{{"success", true}};
}

std::string path_text(const fs::path& path) { return util::to_utf8_lossy(path.native()); }

}  // namespace talvero::speech
