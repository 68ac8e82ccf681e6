#pragma once
// The Parakeet vocabulary file "vocab.txt": one "token id" pair per line.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "speech/engine_error.h"

namespace talvero::speech {

struct ParakeetVocabulary {
  // Indexed by token id, word markers already turned into spaces; ids that no
  // line names are empty.
  std::vector<std::string> tokens;
  std::uint32_t blank_id = 0;
};

// Ids above this fail the load: the list is sized by the largest id.
inline constexpr std::uint64_t kMaxParakeetTokenId = 10'000'000;

// Each line (trailing white space removed) is cut at every single space; the
// first piece is the token, the second an unsigned id with an optional '+'.
// Lines with fewer than two pieces or another id are skipped; a later line
// with the same id wins; the last "<blk>" line gives the blank id.
EngineResult<ParakeetVocabulary> parse_parakeet_vocabulary(std::string_view text);

EngineResult<ParakeetVocabulary> read_parakeet_vocabulary(const std::filesystem::path& file);

}  // namespace talvero::speech
