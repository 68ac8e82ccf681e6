#pragma once
// The two greedy decoders pick the best score with different tie rules.

#include <cstddef>
#include <optional>
#include <span>

namespace talvero::speech {

// Parakeet's rule: a later score replaces the best unless it is smaller, so
// equal maxima go to the highest index and a NaN on either side of the
// comparison also replaces. None for no scores.
std::optional<std::size_t> argmax_last_on_ties(std::span<const float> scores);

// Canary's rule: only a strictly greater score replaces the best (which starts
// at minus infinity at index 0), so equal maxima go to the lowest index, a NaN
// never wins, and a row with nothing above minus infinity gives 0.
std::size_t argmax_first_strict(std::span<const float> scores);

}  // namespace talvero::speech
