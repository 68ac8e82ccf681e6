#pragma once
// The assistant's rewrite of the text selected in the focused application:
// the selection is copied, rewritten by the backend, and pasted over itself.
// No card, conversation or history is involved.

#include <string>

#include "pipeline/pipeline_context.h"

namespace talvero::pipeline {

// `instructions` as the routing found them after the edit phrase (trimmed,
// possibly empty); `transcript` is the whole utterance, for the log.
void improve_selected_text(const PipelineContext& context, const std::string& instructions,
                           const std::string& transcript);

}  // namespace talvero::pipeline
