#pragma once
// Questions about what is on the screen: recognising a screenshot request in
// an assistant command, the new-screenshot flow (hide the overlay, capture,
// compress, ask), follow-up questions about the kept screenshot, and the
// visible half of forgetting it. The flows run on the pipeline's worker.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "managers/assistant_conversation.h"
#include "pipeline/pipeline_context.h"
#include "pipeline/screenshot/screenshot_request.h"

namespace talvero::pipeline {

// A new screenshot: hides the overlay, captures the main display, compresses
// it and asks the question (none asked when the request has no question).
// The screenshot is kept for follow-ups only after success.
void answer_screenshot_question(const PipelineContext& context, const ScreenshotRequest& request,
                                const std::string& transcript, const managers::Conversation& conversation,
                                const managers::ScreenshotCell& screenshot, std::size_t sample_count,
                                std::uint32_t sample_rate);

// A question about the kept screenshot; when none is kept any more, the
// overlay is hidden.
void answer_screenshot_follow_up(const PipelineContext& context, const std::string& command,
                                 const std::string& transcript, const managers::Conversation& conversation,
                                 const managers::ScreenshotCell& screenshot, std::size_t sample_count,
                                 std::uint32_t sample_rate);

// After the kept screenshot was removed: the card, turn, history item and
// completion event that tell the user so.
void report_screenshot_cleared(const PipelineContext& context, const std::string& command,
                               const managers::Conversation& conversation, std::size_t sample_count,
                               std::uint32_t sample_rate);

}  // namespace talvero::pipeline
