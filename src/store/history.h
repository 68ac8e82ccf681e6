#pragma once
// The cleaning rule for the local history list.

#include <vector>

#include "util/clock.h"
#include "util/json.h"

namespace talvero::store {

using util::Json;

// Keeps objects with a non-blank string `id` and `text`, rebuilds each with
// only the known keys (timestamp and duration as floats; the clock's wall
// time in Unix milliseconds for a missing timestamp), keeps the last entry of
// each trimmed id, and orders the list by timestamp with ties in id byte order.
std::vector<Json> normalize_history(const std::vector<Json>& items, const util::Clock& clock);

}  // namespace talvero::store
