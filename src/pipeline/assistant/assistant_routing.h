#pragma once
// The decision whether a transcript is addressed to the spoken assistant
// (it begins with the wake phrase, or the answer card was open when the job
// began) or is dictation, and the start of the assistant flow it asks for.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "managers/assistant_conversation.h"
#include "pipeline/pipeline_context.h"

namespace talvero::pipeline {

// The routing took the utterance; the job ends.
struct RoutedToAssistant {};

// The utterance is dictation of `text`. `assistant_offline` is true for a
// wake-phrase command dictated because cloud features are unavailable: the
// job then tells the user so instead of hiding the overlay.
struct RoutedAsDictation {
  std::string text;
  bool assistant_offline = false;
};

using RoutingDecision = std::variant<RoutedToAssistant, RoutedAsDictation>;

// `transcript` is trimmed and not empty; the sample count and rate give the
// recording's duration (a bare wake phrase under 2 s is dictated) and the
// durations of the history items the flows write. `follow_up` is the job's
// follow-up mode, read once at its start.
RoutingDecision route_utterance(const PipelineContext& context, const std::string& transcript,
                                const managers::Conversation& conversation,
                                const managers::ScreenshotCell& screenshot, std::size_t sample_count,
                                std::uint32_t sample_rate, bool follow_up);

}  // namespace talvero::pipeline
