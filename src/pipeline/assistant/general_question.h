#pragma once
// The assistant's general question: any assistant command that no other
// flow takes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "managers/assistant_conversation.h"
#include "pipeline/pipeline_context.h"

namespace talvero::pipeline {

// Asks `command` with the conversation so far. On success the turn is kept,
// the exchange goes to the history (question: the whole transcript) and the
// answer card is shown; on failure `assistant-answer-error` and the last card
// comes back, or the overlay is hidden.
void answer_general_question(const PipelineContext& context, const std::string& command,
                             const std::string& transcript, const managers::Conversation& conversation,
                             std::size_t sample_count, std::uint32_t sample_rate);

}  // namespace talvero::pipeline
