#pragma once
// The cancel flag of each model's download: set by the cancel command, read
// by the running download, cleared by the next download command.

#include <atomic>

#include "speech/model_descriptor.h"

namespace talvero::speech {

// One process-wide flag per model, false at start.
std::atomic<bool>& download_cancel_flag(const ModelDescriptor& model);

}  // namespace talvero::speech
