#pragma once
// Questions the pages ask about an installed model: is it complete, where is
// it, and removing it. Every answer looks at the disk again.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "speech/model_descriptor.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::speech {

// True when every required name exists in the folder (links followed; any
// kind of file counts). Stops at the first missing name.
bool all_model_files_present(const std::filesystem::path& folder, std::span<const std::string_view> required);

// {downloaded, modelPath} or, when the folder cannot be resolved,
// {downloaded: false, modelPath: "", error}.
util::Json model_status(const util::Result<std::filesystem::path>& app_support_dir, const ModelDescriptor& model);

// Removes the model's folder (a link there is removed itself, not followed);
// the models folder around it stays. {success: true} also when there was
// nothing to remove, else {success: false, error}.
util::Json delete_model_files(const util::Result<std::filesystem::path>& app_support_dir, const ModelDescriptor& model);

// The path as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace talvero::speech
