#pragma once
// The decision whether a transcript is addressed to the spoken assistant or
// is dictation. Every utterance is dictation until the assistant flows exist.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "managers/audio_recording_manager.h"
#include "pipeline/pipeline_context.h"

namespace talvero::pipeline {

// The routing took the utterance; the job ends.
struct RoutedToAssistant {};

// The utterance is dictation of `text`. `may_hide_overlay` is false when the
// routing left a notice on the overlay that the job must not hide.
struct RoutedAsDictation {
  std::string text;
  bool may_hide_overlay = true;
};

using RoutingDecision = std::variant<RoutedToAssistant, RoutedAsDictation>;

// `transcript` is trimmed and not empty; the sample count and rate give the
// durations of history items the assistant flows write.
RoutingDecision route_utterance(const PipelineContext& context, const std::string& transcript,
                                const managers::SharedLocked<std::vector<managers::ConversationMessage>>& conversation,
                                const managers::SharedLocked<std::optional<managers::ScreenshotContext>>& screenshot,
                                std::size_t sample_count, std::uint32_t sample_rate, bool follow_up);

}  // namespace talvero::pipeline
