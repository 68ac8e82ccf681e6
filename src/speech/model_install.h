#pragma once
// Puts an unpacked model in its place: finds the folder holding the model's
// files and copies it over the installed model without ever leaving the
// model folder half-written.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "util/result.h"

namespace talvero::speech {

// The unpacked folder itself when it holds every required file, else its
// first direct sub-folder that does (the folder's listing order). Links count
// for nothing, neither as the sub-folder nor as a file: an archive's links
// never lead the install out of it, and the copy skips them.
std::optional<std::filesystem::path> find_model_source(const std::filesystem::path& unpacked,
                                                       std::span<const std::string_view> required);

// Copies folders and regular files (links are skipped; other kinds fail)
// into the sibling "<model_folder>.partial", then swaps it in for the model
// folder. A failure leaves an installed model as it was. Errors are the
// system's texts.
util::Status install_model(const std::filesystem::path& source, const std::filesystem::path& model_folder);

}  // namespace talvero::speech
