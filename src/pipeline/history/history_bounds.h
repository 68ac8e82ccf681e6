#pragma once
// The size a history entry's texts may have: the store file holds the whole
// history, and every start reads it and hands it to the pages, so a text of
// many megabytes (a runaway transcription, a hostile backup) would slow every
// start after it.

#include <cstddef>

#include "util/json.h"

namespace talvero::pipeline {

inline constexpr std::size_t kMaxHistoryTextBytes = 1'000'000;

// Cuts each of the entry's `text`, `originalText` and `question` that is a
// string longer than kMaxHistoryTextBytes to that size, ending in "…".
void bound_history_texts(util::Json& entry);

}  // namespace talvero::pipeline
