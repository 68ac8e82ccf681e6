#pragma once
// The summary a dictation writes to the log: provider, models, and the
// transcript before and after refinement, one line each.

#include <string>
#include <vector>

#include "pipeline/processing/cleanup_step.h"
#include "speech/transcribe_locally.h"

namespace talvero::pipeline {

// Five lines, or six when the backend kept the raw transcript. Line feeds
// in the texts are written as backslash-n so each entry stays one line.
std::vector<std::string> transcription_summary(const speech::TranscriptionOutcome& outcome,
                                               const std::optional<CleanupOutcome>& cleanup,
                                               const std::string& transcript, const std::string& final_text);

}  // namespace talvero::pipeline
