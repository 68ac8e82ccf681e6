/*
 * Builds the inputs of the speech tests: audio that spells token ids as amplitudes, copied model
 * folders with files swapped, and text files. A namespace-scope initialiser sets the runtime
 * library's path, so tests need no call for it.
 */
#include "speech_test_support.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "support/temp_home.h"

namespace talvero::speech::testing {

namespace fs = std::filesystem;

namespace {
// The tests load the library the set-up script put in the repository; nothing
// is next to the test binaries.
const bool runtime_path_set = [] {
  // The final 0 keeps a value already in the environment, so a caller can choose another library.
  setenv("TALVERO_ONNXRUNTIME_PATH", TALVERO_ONNXRUNTIME_LIBRARY, 0);
  return true;
}();
}  // namespace

fs::path models_dir() { return TALVERO_SPEECH_MODELS_DIR; }

std::vector<float> token_audio(const std::vector<int>& ids, std::uint32_t rate, double block_seconds) {
  const auto count = static_cast<std::size_t>(std::llround(ids.size() * 2 * block_seconds * rate));
  std::vector<float> samples(count, 0.0f);
  for (std::size_t j = 0; j < count; ++j) {
    // Even blocks carry an id, odd ones are silent. At 16 kHz with 0.1 s blocks, sample 1600 opens
    // silent block 1 and sample 3200 opens block 2, which holds ids[1].
    const auto block = static_cast<std::size_t>(std::floor(static_cast<double>(j) / rate / block_seconds));
    if (block % 2 == 0 && block / 2 < ids.size()) samples[j] = static_cast<float>(ids[block / 2]) / 100.0f;
  }
  return samples;
}

fs::path copy_model(const fs::path& source,
                    std::initializer_list<std::pair<const char*, fs::path>> replacements) {
  fs::path target = talvero::testing::make_temp_dir("model") / source.filename();
  fs::copy(source, target, fs::copy_options::recursive);
  for (const auto& [name, replacement] : replacements) {
    fs::copy_file(replacement, target / name, fs::copy_options::overwrite_existing);
  }
  return target;
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace talvero::speech::testing
