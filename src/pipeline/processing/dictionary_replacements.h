#pragma once
// The user's dictionary: every whole-word, case-insensitive occurrence of an
// entry's `from` is replaced by its `to`.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace talvero::pipeline {

// Stable, longest `from` first, by the byte length of `from` as stored
// (untrimmed; a non-object entry or a non-string `from` counts 0).
void sort_dictionary_entries(std::vector<util::Json>& entries);

// True at 0, at or past the end, or unless the characters before and at
// `pos` are both word characters. Only ASCII letters and digits are word
// characters here: "caf" matches at the start of "café".
bool is_word_boundary(std::string_view text, std::size_t pos);

// `settings` is a settings snapshot; its `dictionary` array holds {from, to}
// objects. Entries are applied one after the other, each on the text the
// ones before it produced. Never fails: unusable entries are skipped.
std::string apply_dictionary(std::string_view text, const util::Json& settings);

}  // namespace talvero::pipeline
