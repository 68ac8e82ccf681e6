/*
 * Builds a model's folder path and names the required files missing from a folder.
 */
#include "speech/model_folders.h"

#include <system_error>

namespace talvero::speech {

namespace fs = std::filesystem;

util::Result<fs::path> model_dir(const util::Result<fs::path>& app_support_dir, const ModelLocation& location) {
  if (!app_support_dir.ok()) return util::fail(app_support_dir.error());
  // With the Parakeet location this yields parakeet-models/parakeet-tdt-0.6b-v3-int8 under the
  // application-support folder.
  return app_support_dir.value() / location.models_folder / location.dir_name;
}

util::Status check_model_files(const fs::path& folder, std::span<const std::string_view> required) {
  std::string missing;
  for (auto name : required) {
    std::error_code error;
    // A lookup that fails counts as missing too.
    if (fs::exists(folder / name, error)) continue;
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  if (missing.empty()) return {};
  return util::fail("Local model is incomplete. Missing: " + missing);
}

}  // namespace talvero::speech
