/*
 * Turns each overlay request into a new generation, a mode and one main-thread step that works the
 * panel and emits the page events. The generation is taken on the calling thread before the step
 * is posted, and the timers set by the step compare against it, so a newer request silences the
 * older one's resends and delayed hide. Hiding asks first whether follow-up mode wants the answer
 * card back; hiding for a capture skips that question and waits for its step to finish.
 */
#include "overlay/overlay_states.h"

#include <chrono>
#include <vector>

#include "overlay/assistant_answer.h"
#include "overlay/overlay_context.h"
#include "overlay/overlay_geometry.h"
#include "overlay/overlay_panel.h"
#include "overlay/overlay_timers.h"
#include "util/json.h"
#include "util/log.h"
#include "util/page_events.h"

namespace talvero::overlay {

namespace {

using std::chrono::milliseconds;

// What differs between the pills; show_pill does the rest. The delays count from the main-thread
// step, not from the caller's request.
struct Pill {
  framework::LogicalSize size;
  // Held as a view by timers that fire after the caller has returned, so the text must live as
  // long as the program.
  std::string_view event;  // one of the event-name constants
  util::Json payload;
  std::vector<int> resend_ms;
  bool hide_at_2000_ms;
};

// The shared steps of the three pills. The caller has taken `generation`.
void show_pill(const framework::AppHandle& app, std::shared_ptr<OverlayContext> context,
               std::uint64_t generation, Pill pill) {
  // Captures by value, since the step and its timers can run after the caller's arguments are
  // gone.
  auto step = [app, context, generation, size = pill.size, event = pill.event, payload = std::move(pill.payload),
               resends = std::move(pill.resend_ms), hide = pill.hide_at_2000_ms] {
    auto panel = ensure_overlay_panel(app);
    // Without a panel no event is sent and no timer is set.
    if (!panel) return;
    // A pill never keeps the focus a card took: the next paste must reach the application.
    (void)panel->refuse_focus();
    show_overlay_panel(app, *panel, overlay_pill_position, size);
    (void)app.emit(event, payload);
    // A state pill replaced 300 ms after its step has been sent at 0, 80 and 200 ms; its timers
    // for 500, 1000 and 2000 ms then find a newer generation and do nothing.
    for (int delay : resends) {
      run_if_still_current(app, context, generation, milliseconds(delay),
                           [app, event, payload] { (void)app.emit(event, payload); });
    }
    if (hide) {
      // Hides only if no other change came within the two seconds, so a newer pill or card is not
      // taken down by this one's timer.
      run_if_still_current(app, context, generation, milliseconds(2000),
                           [panel] { hide_overlay_panel(*panel); });
    }
  };
  (void)app.run_on_main(std::move(step));
}

void show_message_pill(const framework::AppHandle& app, std::string_view log_tag, framework::LogicalSize size,
                       std::string_view event, const std::string& message) {
  // Logged before the context is looked up, so the message reaches the log even when no overlay
  // can show it.
  util::log_line(std::string(log_tag) + " " + message);
  auto context = overlay_context(app);
  if (!context) return;
  auto generation = context->next_generation();
  context->set_mode(OverlayMode::Pill);
  show_pill(app, context, generation, Pill{size, event, util::Json::object({{"message", message}}), {80, 200}, true});
}

// Main thread: the panel when it exists (made elsewhere or by us), without making it.
std::shared_ptr<framework::Window> existing_panel(const framework::AppHandle& app, OverlayContext& context) {
  // Hiding uses this instead of ensure_overlay_panel, which would create a window just to hide it.
  if (auto panel = context.panel()) return panel;
  if (auto window = app.get_window(kOverlayLabel)) {
    context.register_panel(window);
    return window;
  }
  return nullptr;
}

}  // namespace

// Does not look at follow-up mode: a caller that wants the state in the card's footer calls
// forward_overlay_state_to_footer first and comes here only when that answers false.
void show_overlay_state(const framework::AppHandle& app, const std::string& state) {
  auto context = overlay_context(app);
  if (!context) return;
  auto generation = context->next_generation();
  context->set_mode(OverlayMode::Pill);
  show_pill(app, context, generation,
            Pill{kStatePillSize, util::events::kShowOverlay, util::Json(state), {80, 200, 500, 1000, 2000}, false});
}

void show_overlay_error(const framework::AppHandle& app, const std::string& message) {
  show_message_pill(app, "[recording-overlay-error]", kErrorPillSize, util::events::kOverlayError, message);
}

void show_overlay_message(const framework::AppHandle& app, const std::string& message) {
  show_message_pill(app, "[recording-overlay-message]", kMessagePillSize, util::events::kOverlayMessage, message);
}

void hide_overlay(const framework::AppHandle& app) {
  // Asked before the mode is set to pill, because a re-shown card means that nothing is to be
  // hidden.
  if (forward_overlay_state_to_footer(app, std::nullopt)) return;
  auto context = overlay_context(app);
  if (!context) return;
  auto generation = context->next_generation();
  context->set_mode(OverlayMode::Pill);
  (void)app.run_on_main([app, context, generation] {
    auto panel = existing_panel(app, *context);
    if (!panel) return;
    (void)app.emit(util::events::kHideOverlay, nullptr);
    // The page hears of the hiding 300 ms before the window goes. A pill or card requested in that
    // time takes a new generation, and the panel stays up.
    run_if_still_current(app, context, generation, milliseconds(300),
                         [panel] { hide_overlay_panel(*panel); });
  });
}

util::Status hide_overlay_for_capture(const framework::AppHandle& app) {
  auto context = overlay_context(app);
  // No context means there is no overlay to hide, which counts as success.
  if (!context) return {};
  (void)context->next_generation();
  // Together with the new generation this keeps resends and delayed hides of earlier changes from
  // acting after the capture hide.
  context->set_mode(OverlayMode::Pill);
  // The panel goes at once, not after the usual 300 ms: the capture follows
  // shortly and must find the screen below it.
  return app.run_on_main_sync([app, context] {
    auto panel = existing_panel(app, *context);
    if (!panel) return;
    (void)app.emit(util::events::kHideOverlay, nullptr);
    hide_overlay_panel(*panel);
  });
}

bool forward_overlay_state_to_footer(const framework::AppHandle& app,
                                     const std::optional<std::string>& state) {
  auto context = overlay_context(app);
  if (!context || !context->follow_up()) return false;
  // The flag alone is not enough: without a kept answer there is no card to carry the footer, and
  // false sends the caller back to its usual path.
  if (!restore_assistant_answer(app)) return false;
  util::Json payload = state ? util::Json(*state) : util::Json(nullptr);
  (void)app.run_on_main([app, context, payload] {
    // Posted after the card has been restored, and sent only if the window exists; the result is
    // true either way.
    if (existing_panel(app, *context)) (void)app.emit(util::events::kAssistantFooterState, payload);
  });
  return true;
}

}  // namespace talvero::overlay
