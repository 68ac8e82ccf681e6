// A Canary "vocab.txt" from a model folder: any text either fails with an
// error or gives a vocabulary whose end-of-text token maps both ways.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "speech/canary_vocabulary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto vocabulary = talvero::speech::parse_canary_vocabulary(talvero::fuzz::as_text(data, size));
  if (!vocabulary.ok()) return 0;
  const auto& read = vocabulary.value();
  auto end = read.token_ids.find("<|endoftext|>");
  FUZZ_CHECK(end != read.token_ids.end() && end->second == read.end_of_text_id, "end of text is known");
  FUZZ_CHECK(read.token_texts.contains(read.end_of_text_id), "end of text has a text");
  return 0;
}
