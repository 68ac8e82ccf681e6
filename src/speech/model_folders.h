#pragma once
// Where the installed local models live and which files make one complete.
// The one place that knows these names.

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "util/result.h"

namespace talvero::speech {

struct ModelLocation {
  std::string_view models_folder;  // inside the application-support folder
  std::string_view dir_name;       // the installed model's own folder
  std::array<std::string_view, 4> required_files;
};

// The models' ids: their folder names, and the `model` a transcript names.
inline constexpr std::string_view kParakeetModelId = "parakeet-tdt-0.6b-v3-int8";
inline constexpr std::string_view kCanaryModelId = "canary-1b-v2";

inline constexpr ModelLocation kParakeetModelLocation{
    "parakeet-models",
    kParakeetModelId,
    {"encoder-model.int8.onnx", "decoder_joint-model.int8.onnx", "nemo128.onnx", "vocab.txt"},
};

inline constexpr ModelLocation kCanaryModelLocation{
    "canary-models",
    kCanaryModelId,
    {"encoder-model.int8.onnx", "decoder-model.int8.onnx", "nemo128.onnx", "vocab.txt"},
};

// app-support / models_folder / dir_name. Looks at nothing on disk; fails
// only with the error of the application-support folder itself.
util::Result<std::filesystem::path> model_dir(const util::Result<std::filesystem::path>& app_support_dir,
                                              const ModelLocation& location);

// Fails with "Local model is incomplete. Missing: a, b" naming, in order, the
// required files that do not exist in the folder (links followed; any kind
// of file counts).
util::Status check_model_files(const std::filesystem::path& folder, std::span<const std::string_view> required);

}  // namespace talvero::speech
