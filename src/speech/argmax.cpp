/*
 * Scans a row of scores once for the index of its maximum, in two variants that differ on ties,
 * NaN and empty input: for {1, 3, 3} the first gives 2 and the second gives 1.
 */
#include "speech/argmax.h"

#include <limits>

namespace talvero::speech {

std::optional<std::size_t> argmax_last_on_ties(std::span<const float> scores) {
  if (scores.empty()) return std::nullopt;
  std::size_t best_index = 0;
  float best = scores[0];
  for (std::size_t i = 1; i < scores.size(); ++i) {
    // Written as a negated "less" because every comparison with NaN is false; ">=" would treat NaN
    // differently.
    if (!(scores[i] < best)) {
      best = scores[i];
      best_index = i;
    }
  }
  return best_index;
}

std::size_t argmax_first_strict(std::span<const float> scores) {
  std::size_t best_index = 0;
  float best = -std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < scores.size(); ++i) {
    if (scores[i] > best) {
      best = scores[i];
      best_index = i;
    }
  }
  return best_index;
}

}  // namespace talvero::speech
