#pragma once
// The short English prompt that steers cloud recognition towards the user's
// own words and keeps the spoken assistant phrases in the transcript.

#include <optional>
#include <string>

#include "util/json.h"

namespace talvero::speech {

// Built from `promptWords` and the four `assistantTriggers` phrases of a
// settings object; none when there is nothing to say. Pure.
std::optional<std::string> build_vocabulary_prompt(const util::Json& settings);

}  // namespace talvero::speech
