#pragma once
// The Canary vocabulary file "vocab.txt": one "token id" entry per line, the
// id after the last space (tokens may contain spaces).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "speech/engine_error.h"

namespace talvero::speech {

struct CanaryVocabulary {
  std::unordered_map<std::string, std::int64_t> token_ids;
  std::unordered_map<std::int64_t, std::string> token_texts;  // as written in the file
  std::int64_t end_of_text_id = 0;
  // The full models' vocabularies are large; only they know the
  // inverse-normalisation prompt token.
  bool inverse_normalisation = false;
};

inline constexpr std::size_t kInverseNormalisationMinEntries = 10'000;

// Lines are numbered from 1 (blank lines count), trimmed, and skipped when
// empty. Errors are Config errors naming the line.
EngineResult<CanaryVocabulary> parse_canary_vocabulary(std::string_view text);

// A read failure is the Config error "Failed to read vocab file: {}".
EngineResult<CanaryVocabulary> read_canary_vocabulary(const std::filesystem::path& file);

}  // namespace talvero::speech
