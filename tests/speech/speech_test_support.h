#pragma once
// Shared pieces of the speech tests: the synthetic models and their audio code.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace talvero::speech::testing {

// The folder of the models built by tests/support/make_speech_models.py.
std::filesystem::path models_dir();
inline std::filesystem::path parakeet_models() { return models_dir() / "parakeet"; }
inline std::filesystem::path canary_models() { return models_dir() / "canary"; }
inline std::filesystem::path model_variant(const char* name) { return models_dir() / "variants" / name; }

// The audio code the synthetic models read: each id as a block (0.1 s by
// default) at amplitude id/100, followed by as much silence, at the given
// rate. A held block still reads as one id.
std::vector<float> token_audio(const std::vector<int>& ids, std::uint32_t rate = 16000, double block_seconds = 0.1);

// A copy of a model folder in a fresh temporary folder, with some files
// replaced (file name in the folder -> source file).
std::filesystem::path copy_model(
    const std::filesystem::path& source,
    std::initializer_list<std::pair<const char*, std::filesystem::path>> replacements = {});

void write_text(const std::filesystem::path& path, const std::string& text);

}  // namespace talvero::speech::testing
