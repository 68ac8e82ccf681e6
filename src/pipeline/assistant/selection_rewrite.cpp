/*
 * Runs the rewrite as one blocking sequence: copy the selection, send it with the instructions,
 * paste the reply over it. Each step needs the result of the one before, and the first failure
 * ends the flow through fail_flow, with nothing pasted. The target application has to keep its
 * focus and selection throughout, since the paste goes wherever the selection still is. Progress
 * reaches the user through page events and the overlay, and the log gets a line for each stage.
 */
#include "pipeline/assistant/selection_rewrite.h"

#include "backend/cloud_json_request.h"
#include "overlay/assistant_answer.h"
#include "overlay/overlay_states.h"
#include "pipeline/assistant/selection_copy.h"
#include "pipeline/insertion/text_insertion.h"
#include "util/log.h"
#include "util/page_events.h"
#include "util/unicode.h"

namespace talvero::pipeline {

using util::Json;

namespace {

// Ends in a space because log joins it directly to the line.
constexpr std::string_view kTag = "[hey-orvel-improve] ";
constexpr std::string_view kReplaceFailedNotice =
    "Failed to replace selected text, improved text is copied to clipboard.";

void log(std::string_view line) { util::log_line(std::string(kTag) + std::string(line)); }

// The replacement text, trimmed, or the failure text.
util::Result<std::string> request_improvement(const PipelineContext& context, const std::string& selection,
                                              const std::string& instructions) {
  auto answer = backend::post_cloud_json(context.account, *context.store, *context.session,
                                         "/cloud/improve-selection",
                                         Json{{"text", selection}, {"instructions", instructions}});
  // A failed request passes on its own error text; the fixed text below is for a reply that
  // arrived without a usable "improved".
  if (!answer) return util::fail(answer.error());
  if (auto improved = backend::answered_text(answer.value(), "improved")) return *improved;
  return util::fail("Improvement response did not include replacement text");
}

// Unlike the general question's failure path, this one hides the overlay without trying to bring
// back an earlier answer card.
void fail_flow(const PipelineContext& context, const std::string& error) {
  (void)context.app.emit(util::events::kAssistantAnswerError, Json(error));
  overlay::hide_overlay(context.app);
}

}  // namespace

void improve_selected_text(const PipelineContext& context, const std::string& instructions,
                           const std::string& transcript) {
  // The trimmed copy serves the log and the prompt shown in the events; the backend receives
  // `instructions` as passed in. Instructions of "make it shorter" give the prompt "edit this make
  // it shorter".
  const std::string trimmed = util::trim_white_space(instructions);
  // These words are fixed: they do not follow a configured edit phrase.
  const std::string prompt = trimmed.empty() ? "edit this" : "edit this " + trimmed;
  log("Action detected");
  log("Transcribed command: " + util::escape_newlines(transcript));
  log("Parsed prompt: " + util::escape_newlines(prompt));
  log("Edit instructions: " + (trimmed.empty() ? std::string("default improve") : util::escape_newlines(trimmed)));
  overlay::show_processing_overlay(context.app);
  (void)context.app.emit(util::events::kAssistantAnswerStarted, Json{{"prompt", prompt}});

  // By the time this returns, the user's own clipboard text has been written back, so the
  // selection exists only in the result from here on.
  auto copied = copy_selected_text(context);
  if (!copied) {
    log("Failed to read selected text: " + copied.error());
    fail_flow(context, "Could not read selected text: " + copied.error());
    return;
  }
  const std::string selection = util::trim_white_space(copied.value().last_read.value_or(std::string()));
  // A marker still there after the last poll means the copy shortcut put nothing on the clipboard.
  // The marker has no white space at its ends, so trimming does not disturb the comparison. A
  // selection of white space alone also counts as none.
  if (selection.empty() || selection == copied.value().marker) {
    log("Selected text: <none>");
    fail_flow(context, "No text was selected.");
    return;
  }
  log("Selected text received: " + util::escape_newlines(selection));

  auto replacement = request_improvement(context, selection, instructions);
  if (!replacement) {
    log("Improvement failed: " + replacement.error());
    fail_flow(context, replacement.error());
    return;
  }
  // Refers into `replacement`, which must therefore stay alive and unchanged to the end of the
  // function.
  const std::string& text = replacement.value();
  log("Original selected text: " + util::escape_newlines(selection));
  log("Replacement text: " + util::escape_newlines(text));
  (void)context.app.emit(util::events::kTranscriptionCompleted, Json(text));

  // The paste lands on the text still selected, and so replaces it. The
  // notice goes out only when the text really is on the clipboard.
  if (insert_text_reporting_fallback(context, text).by == InsertedBy::Clipboard) {
    (void)context.app.emit(util::events::kTextCopiedToClipboard, Json{{"message", kReplaceFailedNotice}});
  }
  (void)context.app.emit(util::events::kAssistantAnswerCompleted, Json{{"prompt", prompt}, {"answer", text}});
  // Reached after a paste and after the clipboard fallback alike, so the processing overlay does
  // not outlast the flow.
  overlay::hide_overlay(context.app);
}

}  // namespace talvero::pipeline
