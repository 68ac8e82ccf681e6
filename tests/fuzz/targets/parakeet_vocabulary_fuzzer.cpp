// A Parakeet "vocab.txt" from a model folder: any text either fails with an
// error or gives a token list that holds the blank id.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "speech/parakeet_vocabulary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto vocabulary = talvero::speech::parse_parakeet_vocabulary(talvero::fuzz::as_text(data, size));
  if (!vocabulary.ok()) return 0;
  const auto& tokens = vocabulary.value().tokens;
  FUZZ_CHECK(tokens.size() <= talvero::speech::kMaxParakeetTokenId + 1, "the list is bounded");
  FUZZ_CHECK(vocabulary.value().blank_id < tokens.size(), "the blank id is in the list");
  return 0;
}
