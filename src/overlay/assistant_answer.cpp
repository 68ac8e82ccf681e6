#include "overlay/assistant_answer.h"

#include <chrono>

#include "overlay/overlay_context.h"
#include "overlay/overlay_geometry.h"
#include "overlay/overlay_panel.h"
#include "overlay/overlay_states.h"
#include "overlay/overlay_timers.h"
#include "util/page_events.h"

namespace talvero::overlay {

namespace {

// The card's window could not be made, so the user never saw it: a later
// restore must not bring it back, and follow-up mode does not start. Only
// what this card set is undone; a newer overlay change is left alone.
void forget_unshown_card(OverlayContext& context, std::uint64_t generation) {
  context.clear_last_answer_of(generation);
  if (context.is_current(generation)) {
    context.set_mode(OverlayMode::Pill);
    context.set_follow_up(false);
  }
}

}  // namespace

util::Json assistant_answer_payload(const std::string& prompt, const std::string& answer,
                                    const std::optional<std::string>& transcription, bool reset_history) {
  auto payload = util::Json::object();
  payload["prompt"] = prompt;
  payload["answer"] = answer;
  payload["transcription"] = transcription ? util::Json(*transcription) : util::Json(nullptr);
  payload["resetHistory"] = reset_history;
  return payload;
}

void show_assistant_answer(const framework::AppHandle& app, const std::string& prompt,
                           const std::string& answer, const std::optional<std::string>& transcription,
                           bool reset_history) {
  auto context = overlay_context(app);
  if (!context) return;
  auto generation = context->next_generation();
  context->set_mode(OverlayMode::Card);
  context->set_follow_up(true);
  auto payload = assistant_answer_payload(prompt, answer, transcription, reset_history);
  // Kept at once (not in the main-thread step), so that a close that comes
  // before that step has run cannot be undone by it.
  context->store_last_answer(payload, generation);

  (void)app.run_on_main([app, context, generation, payload] {
    auto panel = ensure_overlay_panel(app);
    if (!panel) {
      forget_unshown_card(*context, generation);
      return;
    }
    show_overlay_panel(app, *panel, answer_card_position, kAnswerCardSize);
    // Its arrow keys need the focus; it is taken only on a click, so typing
    // in another application never loses it to the card.
    (void)panel->take_focus_on_click();
    (void)app.emit(util::events::kAssistantAnswer, payload);
    (void)app.emit(util::events::kAssistantFooterState, nullptr);
    for (int delay : {80, 200, 500}) {
      run_if_still_current(app, context, generation, std::chrono::milliseconds(delay),
                           [app, payload] { (void)app.emit(util::events::kAssistantAnswer, payload); });
    }
  });
}

bool restore_assistant_answer(const framework::AppHandle& app) {
  auto context = overlay_context(app);
  if (!context) return false;
  auto held = context->last_answer();
  if (!held || !held->is_object()) return false;
  auto prompt = held->find("prompt");
  auto answer = held->find("answer");
  if (prompt == held->end() || !prompt->is_string() || answer == held->end() || !answer->is_string()) {
    return false;
  }
  std::optional<std::string> transcription;
  if (auto found = held->find("transcription"); found != held->end() && found->is_string()) {
    transcription = found->get<std::string>();
  }
  show_assistant_answer(app, prompt->get<std::string>(), answer->get<std::string>(), transcription, false);
  return true;
}

void end_assistant_follow_up(const framework::AppHandle& app) {
  auto context = overlay_context(app);
  if (!context) return;
  context->set_follow_up(false);
  context->clear_last_answer();
  hide_overlay(app);
}

void show_processing_overlay(const framework::AppHandle& app) {
  if (!forward_overlay_state_to_footer(app, std::string("processing"))) {
    show_overlay_state(app, "processing");
  }
}

}  // namespace talvero::overlay
