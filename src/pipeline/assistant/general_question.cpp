/*
 * Takes one question from the processing overlay to the shown answer card, blocking its thread
 * during the request. A failure leaves early, before anything is recorded.
 */
#include "pipeline/assistant/general_question.h"

#include "overlay/assistant_answer.h"
#include "overlay/overlay_states.h"
#include "pipeline/assistant/assistant_question.h"
#include "util/page_events.h"

namespace talvero::pipeline {

using util::Json;

void answer_general_question(const PipelineContext& context, const std::string& command,
                             const std::string& transcript, const managers::Conversation& conversation,
                             std::size_t sample_count, std::uint32_t sample_rate) {
  const framework::AppHandle& app = context.app;
  overlay::show_processing_overlay(app);
  (void)app.emit(util::events::kAssistantAnswerStarted, Json{{"prompt", command}});

  // The conversation must not yet hold this command, since the request sends the command
  // separately as the prompt.
  auto answer = ask_assistant(context, command, conversation);
  if (!answer) {
    (void)app.emit(util::events::kAssistantAnswerError, Json(answer.error()));
    // Without a card to restore, the processing overlay would stay on screen, so it is hidden
    // instead.
    if (!overlay::restore_assistant_answer(app)) overlay::hide_overlay(app);
    return;
  }
  // The conversation keeps the command without its wake phrase, while the history gets the whole
  // transcript as the question.
  managers::push_conversation_turn(conversation, command, answer.value());
  save_assistant_history_item(context, answer.value(), transcript, sample_count, sample_rate);
  overlay::show_assistant_answer(app, command, answer.value(), transcript, false);
  (void)app.emit(util::events::kAssistantAnswerCompleted, Json{{"prompt", command}, {"answer", answer.value()}});
}

}  // namespace talvero::pipeline
