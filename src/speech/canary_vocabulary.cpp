/*
 * Builds the vocabulary from text as two maps, token to id and id to token, and then derives the
 * end-of-text id and the inverse-normalisation switch from the finished token map. Reading from a
 * file only puts a UTF-8 load in front of the same parser.
 */
#include "speech/canary_vocabulary.h"

#include "speech/vocabulary_text.h"
#include "util/unicode.h"

namespace talvero::speech {

EngineResult<CanaryVocabulary> parse_canary_vocabulary(std::string_view text) {
  CanaryVocabulary vocabulary;
  std::size_t number = 0;
  for (std::string_view raw_line : split_lines(text)) {
    ++number;
    std::string line = util::trim_white_space(raw_line);
    if (line.empty()) continue;
    std::size_t space = line.rfind(' ');
    if (space == std::string::npos) {
      return EngineError::config("Invalid vocab line " + std::to_string(number) + ": missing space separator");
    }
    auto id = parse_signed_id(std::string_view(line).substr(space + 1));
    if (!id.ok()) {
      return EngineError::config("Invalid token ID on line " + std::to_string(number) + ": " + id.error());
    }
    std::string token = line.substr(0, space);
    // Later lines win, in each map separately, so the maps need not mirror each other: "a 1"
    // followed by "b 1" leaves both tokens with id 1, while id 1 reads "b". The token is copied
    // here because the next line moves it.
    vocabulary.token_ids.insert_or_assign(token, id.value());
    vocabulary.token_texts.insert_or_assign(id.value(), std::move(token));
  }
  auto end_of_text = vocabulary.token_ids.find("<|endoftext|>");
  if (end_of_text == vocabulary.token_ids.end()) {
    return EngineError::config("Vocabulary missing required <|endoftext|> token");
  }
  vocabulary.end_of_text_id = end_of_text->second;
  // Distinct tokens are counted, not lines, so repeated tokens do not help to reach the threshold.
  vocabulary.inverse_normalisation = vocabulary.token_ids.size() >= kInverseNormalisationMinEntries;
  return vocabulary;
}

EngineResult<CanaryVocabulary> read_canary_vocabulary(const std::filesystem::path& file) {
  auto text = read_utf8_file(file);
  if (!text.ok()) return EngineError::config("Failed to read vocab file: " + text.error());
  return parse_canary_vocabulary(text.value());
}

}  // namespace talvero::speech
