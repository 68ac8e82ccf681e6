/*
 * Builds the log lines for one dictation as plain strings and returns them in order, leaving the
 * writing to the caller.
 */
#include "pipeline/processing/transcription_summary.h"

#include "util/log.h"

namespace talvero::pipeline {

std::vector<std::string> transcription_summary(const speech::TranscriptionOutcome& outcome,
                                               const std::optional<CleanupOutcome>& cleanup,
                                               const std::string& transcript, const std::string& final_text) {
  const std::string prefix = "[transcription-summary] ";
  // Two cases fold into one here: no cleanup outcome at all, and an outcome that names no model.
  // Both are logged as skipped, and a fallback flag is then not looked at.
  const std::optional<std::string> cleanup_model = cleanup ? cleanup->model : std::nullopt;
  std::vector<std::string> lines;
  lines.push_back(prefix + "Provider: " + (outcome.source == "cloud" ? "CloudModel" : "LocalModel"));
  lines.push_back(prefix + "Transcription model: " + outcome.model);
  if (!cleanup_model) {
    lines.push_back(prefix + "Cleanup: skipped");
  } else {
    lines.push_back(prefix + "Cleanup model: " + *cleanup_model);
    // Reading `cleanup` is valid here because a model can only have come from an existing outcome.
    if (cleanup->fallback) {
      lines.push_back(prefix + "!!! CLEANUP FALLBACK USED: raw transcript was kept because cleanup output was " +
                      cleanup->fallback_reason.value_or("invalid") + " !!!");
    }
  }
  lines.push_back(prefix + "Original transcription: " + util::escape_newlines(transcript));
  // The label follows the model, not the fallback flag, so a kept raw transcript is still listed
  // as "AI-refined text".
  lines.push_back(prefix + (cleanup_model ? "AI-refined text" : "Final text") + ": " +
                  util::escape_newlines(final_text));
  return lines;
}

}  // namespace talvero::pipeline
