#pragma once
// The pipeline's AI cleanup step: whether it runs, the request it sends, the
// overlay state and events around it, and what it keeps for the summary and
// the history.

#include <optional>
#include <string>
#include <string_view>

#include "managers/audio_recording_manager.h"
#include "pipeline/pipeline_context.h"
#include "util/json.h"

namespace talvero::pipeline {

inline constexpr std::size_t kCleanupMinimumBytes = 15;

struct CleanupOutcome {
  std::string text;                  // the cleaned text (trimmed), or the transcript on failure
  std::optional<std::string> model;  // none: counted as skipped in the summary and the history
  bool fallback = false;             // the backend kept the raw transcript
  std::optional<std::string> fallback_reason;
};

// `/aiCleanup/enabled` is true, cloud features are available, and the
// trimmed transcript has at least 15 bytes.
bool cleanup_applies(const util::Json& settings, bool cloud_available, std::string_view transcript);

// What the step reads from the backend's answer, with the fallbacks for
// missing keys and keys of another type.
struct CleanupAnswer {
  std::string cleaned;  // trimmed
  bool fallback = false;
  std::optional<std::string> fallback_reason;
  util::Json processing_time;
  std::optional<std::string> model;
};
CleanupAnswer read_cleanup_answer(const util::Json& answer, const std::string& transcript);

// Runs the step for the trimmed transcript: shows "processing", sends
// `ai-cleanup-started`, then `ai-cleanup-completed` or `ai-cleanup-error`.
// A failure keeps the transcript, without model.
CleanupOutcome run_cleanup_step(const PipelineContext& context, const std::string& transcript,
                                const std::optional<managers::FrontAppContext>& front_app, bool follow_up);

}  // namespace talvero::pipeline
