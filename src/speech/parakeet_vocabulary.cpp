/*
 * Builds a token table indexed by id from the text of a vocabulary file. Lines are first collected
 * as views into the caller's text while the blank id and the largest id are tracked; the table is
 * then sized once and filled. Reading from disk is a thin step in front of the same parser.
 */
#include "speech/parakeet_vocabulary.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "speech/vocabulary_text.h"

namespace talvero::speech {

EngineResult<ParakeetVocabulary> parse_parakeet_vocabulary(std::string_view text) {
  std::vector<std::pair<std::uint64_t, std::string_view>> entries;
  std::optional<std::uint64_t> blank;
  std::uint64_t largest = 0;
  for (std::string_view line : split_lines(text)) {
    line = trim_end_white_space(line);
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    std::string_view token = line.substr(0, space);
    std::string_view rest = line.substr(space + 1);
    auto id = parse_unsigned_id(rest.substr(0, rest.find(' ')));
    if (!id) continue;
    // Checked before the id can raise `largest`, since a single huge id would size the whole
    // table.
    if (*id > kMaxParakeetTokenId) {
      return EngineError::io("Vocabulary id " + std::to_string(*id) + " is above the limit of " +
                             std::to_string(kMaxParakeetTokenId));
    }
    if (token == "<blk>") blank = *id;
    largest = std::max(largest, *id);
    entries.emplace_back(*id, token);
  }
  if (!blank) return EngineError::io("Missing <blk> token in vocabulary");

  ParakeetVocabulary vocabulary;
  // Lines with ids 0, 2 and 5 give six slots. The blank check above ensures at least one entry.
  vocabulary.tokens.resize(static_cast<std::size_t>(largest) + 1);
  for (const auto& [id, token] : entries) vocabulary.tokens[id] = replace_word_markers(token);
  vocabulary.blank_id = static_cast<std::uint32_t>(*blank);
  return vocabulary;
}

EngineResult<ParakeetVocabulary> read_parakeet_vocabulary(const std::filesystem::path& file) {
  auto text = read_utf8_file(file);
  if (!text.ok()) return EngineError::io(text.error());
  return parse_parakeet_vocabulary(text.value());
}

}  // namespace talvero::speech
