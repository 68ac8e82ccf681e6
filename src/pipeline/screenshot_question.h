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

#include "managers/audio_recording_manager.h"
#include "pipeline/pipeline_context.h"

namespace talvero::pipeline {

// What a screenshot command asks. `explicit_question` is false when nothing
// followed the phrase; `question` is then "Screenshot captured.".
struct ScreenshotRequest {
  std::string question;
  bool explicit_question = false;

  bool operator==(const ScreenshotRequest&) const = default;
};

using ConversationCell = managers::SharedLocked<std::vector<managers::ConversationMessage>>;
using ScreenshotCell = managers::SharedLocked<std::optional<managers::ScreenshotContext>>;

// The screenshot request in `command`, or none. With the configured phrase
// "look at this" (the default) twelve built-in phrases are recognised, else
// only the configured one; the first phrase in list order found anywhere in
// the command wins.
std::optional<ScreenshotRequest> match_screenshot_request(const std::string& command,
                                                          const std::string& screenshot_phrase);

// A new screenshot: hides the overlay, captures the main display, compresses
// it and asks the question (none asked when the request has no question).
// The screenshot is kept for follow-ups only after success.
void answer_screenshot_question(const PipelineContext& context, const ScreenshotRequest& request,
                                const std::string& transcript, const ConversationCell& conversation,
                                const ScreenshotCell& screenshot, std::size_t sample_count,
                                std::uint32_t sample_rate);

// A question about the kept screenshot; when none is kept any more, the
// overlay is hidden.
void answer_screenshot_follow_up(const PipelineContext& context, const std::string& command,
                                 const std::string& transcript, const ConversationCell& conversation,
                                 const ScreenshotCell& screenshot, std::size_t sample_count,
                                 std::uint32_t sample_rate);

// After the kept screenshot was removed: the card, turn, history item and
// completion event that tell the user so.
void report_screenshot_cleared(const PipelineContext& context, const std::string& command,
                               const ConversationCell& conversation, std::size_t sample_count,
                               std::uint32_t sample_rate);

}  // namespace talvero::pipeline
