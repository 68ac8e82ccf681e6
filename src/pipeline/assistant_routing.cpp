/*
 * Answers for each utterance that it is dictation, passing the transcript on unchanged and letting
 * the job hide the overlay. The remaining parameters are unnamed because the answer depends on
 * none of them.
 */
#include "pipeline/assistant_routing.h"

namespace talvero::pipeline {

RoutingDecision route_utterance(const PipelineContext& /*context*/, const std::string& transcript,
                                const managers::SharedLocked<std::vector<managers::ConversationMessage>>& /*conversation*/,
                                const managers::SharedLocked<std::optional<managers::ScreenshotContext>>& /*screenshot*/,
                                std::size_t /*sample_count*/, std::uint32_t /*sample_rate*/, bool /*follow_up*/) {
  return RoutedAsDictation{transcript, true};
}

}  // namespace talvero::pipeline
