/*
 * Picks one of two static flags by archive stem, so separate descriptor copies of one model share
 * a flag.
 */
#include "speech/download_cancel.h"

namespace talvero::speech {

std::atomic<bool>& download_cancel_flag(const ModelDescriptor& model) {
  static std::atomic<bool> parakeet_cancelled{false};
  static std::atomic<bool> canary_cancelled{false};
  return model.archive_stem == CANARY_MODEL.archive_stem ? canary_cancelled : parakeet_cancelled;
}

}  // namespace talvero::speech
