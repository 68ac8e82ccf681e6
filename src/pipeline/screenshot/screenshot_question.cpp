/*
 * Carries a screenshot command through to its visible result: a new capture, a follow-up on the
 * kept one, or the notice that it was cleared. A started event is followed by either a completed
 * or an error event on the return paths here, while the cleared notice sends only the completed
 * one. Successful flows record a conversation turn and a history item and show the answer card.
 * The screenshot cell is written only by the new-capture flow, once nothing more can fail there,
 * so a failed attempt leaves the earlier screenshot in place for follow-ups.
 */
#include "pipeline/screenshot/screenshot_question.h"

#include <string_view>
#include <utility>

#include "overlay/assistant_answer.h"
#include "overlay/overlay_states.h"
#include "pipeline/assistant/assistant_question.h"
#include "pipeline/screenshot/screen_grab.h"
#include "pipeline/screenshot/screenshot_encoding.h"
#include "util/json.h"
#include "util/log.h"
#include "util/page_events.h"

namespace talvero::pipeline {

namespace {

using util::Json;

constexpr std::string_view kCapturedPrompt = "Screenshot captured";
constexpr std::string_view kClearedText = "Screenshot context cleared.";

// Texts that may hold line breaks are passed through `util::escape_newlines`
// by the caller; error texts are logged as they are.
void log(std::string_view line) { util::log_line("[hey-orvel-screenshot] " + std::string(line)); }

// The result of emitting is dropped on purpose in these three helpers: an event that can't be
// delivered does not stop the flow.
void send_started(const PipelineContext& context, const std::string& prompt) {
  (void)context.app.emit(util::events::kAssistantAnswerStarted, Json{{"prompt", prompt}});
}

void send_completed(const PipelineContext& context, const std::string& prompt, const std::string& answer) {
  (void)context.app.emit(util::events::kAssistantAnswerCompleted, Json{{"prompt", prompt}, {"answer", answer}});
}

// The payload is a bare JSON string, unlike the objects sent with the other two events.
void send_error(const PipelineContext& context, const std::string& text) {
  (void)context.app.emit(util::events::kAssistantAnswerError, Json(text));
}

// Hides the overlay, captures the main display and compresses the capture;
// "processing" is shown between the capture and the compression.
util::Result<managers::ScreenshotContext> take_screenshot(const PipelineContext& context) {
  auto captured = capture_screen_without_overlay(context);
  if (!captured) return util::fail(captured.error());
  // Shown only now, because an overlay put up before the capture would be part of the picture.
  overlay::show_processing_overlay(context.app);
  const platform::CapturedImage& image = captured.value();
  // The image is only referenced through `captured`, which stays alive until the compression has
  // returned.
  return compress_screenshot(image.rgba, {image.width, image.height});
}

// The exchange done: the turn, the history item, the card and the event.
void finish_exchange(const PipelineContext& context, const managers::Conversation& conversation,
                     const std::string& user_turn, const std::string& prompt, const std::string& answer,
                     const std::string& transcript, std::size_t sample_count, std::uint32_t sample_rate) {
  // Shared by new questions and follow-ups. The completed event is left to the caller, which sends
  // it after this returns. The turn text and the card's prompt are separate parameters because the
  // turn carries a prefix that the card does not show.
  managers::push_conversation_turn(conversation, user_turn, answer);
  save_assistant_history_item(context, answer, transcript, sample_count, sample_rate);
  overlay::show_assistant_answer(context.app, prompt, answer, transcript, false);
}

}  // namespace

void answer_screenshot_question(const PipelineContext& context, const ScreenshotRequest& request,
                                const std::string& transcript, const managers::Conversation& conversation,
                                const managers::ScreenshotCell& screenshot, std::size_t sample_count,
                                std::uint32_t sample_rate) {
  const std::string& question = request.question;
  log("Action detected");
  log("Transcribed command: " + util::escape_newlines(transcript));
  log("Question: " + util::escape_newlines(question));
  log(std::string("Explicit question provided: ") + (request.explicit_question ? "true" : "false"));
  // Sent before the capture, so a capture failure also arrives as the end of a started exchange.
  send_started(context, question);

  auto taken = take_screenshot(context);
  if (!taken) {
    // A screenshot kept from before stays kept.
    log("Capture failed: " + taken.error());
    send_error(context, taken.error());
    // The capture may have failed before or after the processing overlay came up; hiding covers
    // both.
    overlay::hide_overlay(context.app);
    return;
  }
  managers::ScreenshotContext& shot = taken.value();
  log("Captured " + std::to_string(shot.width) + "x" + std::to_string(shot.height) + " " +
      std::to_string(shot.byte_size) + " bytes after compression");

  // Nothing was asked, so no request goes out. The fixed text stands in as both user turn and
  // answer, and the screenshot is kept so that a later command can ask about it.
  if (!request.explicit_question) {
    const std::string captured(kScreenshotCapturedText);
    // `shot` is moved from here, so the rest of this branch works only with the fixed text.
    managers::set_screenshot_context(screenshot, std::move(shot));
    managers::push_conversation_turn(conversation, captured, captured);
    save_assistant_history_item(context, captured, transcript, sample_count, sample_rate);
    overlay::show_assistant_answer(context.app, std::string(kCapturedPrompt), captured, transcript, false);
    // The prompt equals the one in the started event, since a request without a question carries
    // this same text; only the card shows a different prompt.
    send_completed(context, captured, captured);
    return;
  }

  // The new screenshot is passed directly while the cell still holds the previous one, which
  // therefore survives a failed request.
  auto answer = ask_screenshot_question(context, question, shot, conversation);
  if (!answer) {
    log("Vision answer failed: " + answer.error());
    send_error(context, answer.error());
    overlay::hide_overlay(context.app);
    return;
  }
  // Moving must wait until the request is over, because the request reads `shot`.
  managers::set_screenshot_context(screenshot, std::move(shot));
  // The prefix marks the turn in the conversation as being about a screenshot; card and events
  // carry the plain question.
  finish_exchange(context, conversation, "Screenshot question: " + question, question, answer.value(), transcript,
                  sample_count, sample_rate);
  log("Answer: " + util::escape_newlines(answer.value()));
  send_completed(context, question, answer.value());
}

void answer_screenshot_follow_up(const PipelineContext& context, const std::string& command,
                                 const std::string& transcript, const managers::Conversation& conversation,
                                 const managers::ScreenshotCell& screenshot, std::size_t sample_count,
                                 std::uint32_t sample_rate) {
  // The cell is read once and checked before anything is shown or sent, so leaving early leaves no
  // started event without an end.
  const auto held = screenshot->get();
  if (!held) {
    // Forgotten or closed meanwhile: nothing will replace a "processing"
    // state, so the overlay goes back to the card, or away.
    overlay::hide_overlay(context.app);
    return;
  }
  overlay::show_processing_overlay(context.app);
  send_started(context, command);
  auto answer = ask_screenshot_question(context, command, *held, conversation);
  if (!answer) {
    log("Follow-up vision answer failed: " + answer.error());
    send_error(context, answer.error());
    // A follow-up usually has an earlier answer to return to. Hiding is the second choice, for
    // when restoring reports false.
    if (!overlay::restore_assistant_answer(context.app)) overlay::hide_overlay(context.app);
    return;
  }
  // The cell is left alone, so further follow-ups can use the same screenshot.
  finish_exchange(context, conversation, "Screenshot follow-up: " + command, command, answer.value(), transcript,
                  sample_count, sample_rate);
  send_completed(context, command, answer.value());
}

void report_screenshot_cleared(const PipelineContext& context, const std::string& command,
                               const managers::Conversation& conversation, std::size_t sample_count,
                               std::uint32_t sample_rate) {
  const std::string cleared(kClearedText);
  // No transcript is passed to the card, while the history item below stores the command in the
  // transcript's place.
  overlay::show_assistant_answer(context.app, command, cleared, std::nullopt, false);
  managers::push_conversation_turn(conversation, command, cleared);
  save_assistant_history_item(context, cleared, command, sample_count, sample_rate);
  // No started event came before this one: the answer is fixed text and there was nothing to wait
  // for.
  send_completed(context, command, cleared);
}

}  // namespace talvero::pipeline
