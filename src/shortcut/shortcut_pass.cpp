/*
 * Brings the registered hotkey in line with the wanted text, then drains the registry's event
 * queue on whichever path it leaves by. The state carries the registered text and id from one call
 * to the next, so the caller must hand in the same object each time. A failed attempt leaves
 * registered_text empty, so the next call with the same text tries again from the parse onwards.
 */
#include "shortcut/shortcut_pass.h"

#include "hotkeys/hotkey_error.h"
#include "hotkeys/hotkey_parser.h"
#include "util/log.h"

namespace talvero::shortcut {

namespace {

void write_failure_once(ShortcutPassState& state, const std::string& hotkey_text, const std::string& line) {
  // An optional without a value equals no text, so the first failure is written even for a fresh
  // state.
  if (state.failure_written_for == hotkey_text) return;
  util::log_line(line);
  state.failure_written_for = hotkey_text;
}

void discard_events(HotkeyRegistry& registry) {
  while (registry.try_recv_hotkey_event()) {
  }
}

void dispatch_events(HotkeyRegistry& registry, hotkeys::HotkeyId id, const DispatchShortcutEvent& dispatch) {
  while (auto event = registry.try_recv_hotkey_event()) {
    if (event->id != id) continue;
    util::Status posted = dispatch(event->pressed);
    if (!posted) util::log_line("failed to dispatch shortcut event to main thread: " + posted.error());
  }
}

}  // namespace

void run_shortcut_pass(HotkeyRegistry& registry, ShortcutPassState& state, const std::string& hotkey_text,
                       const DispatchShortcutEvent& dispatch) {
  // Forgetting the mark on a change means that a text which fails, is replaced and then comes back
  // is written again.
  if (state.failure_written_for && *state.failure_written_for != hotkey_text) state.failure_written_for.reset();

  state.text_unparsable = false;
  // Before the first registration this is false even for an empty text, which then takes the
  // discard path below.
  if (state.registered_text == hotkey_text) {
    dispatch_events(registry, state.registered_id, dispatch);
    return;
  }
  if (state.registered_text) {
    util::Status unregistered = registry.unregister_hotkey(state.registered_id);
    if (!unregistered) util::log_line("failed to unregister shortcut: " + unregistered.error());
    state.registered_text.reset();
  }
  if (hotkey_text.empty()) {
    discard_events(registry);
    return;
  }

  auto hotkey = hotkeys::parse_hotkey(hotkey_text);
  if (!hotkey) {
    std::string error = hotkeys::hotkey_error_display(hotkey.error());
    write_failure_once(state, hotkey_text, "failed to parse shortcut '" + hotkey_text + "': " + error);
    state.text_unparsable = true;
    discard_events(registry);
    return;
  }
  auto id = registry.register_hotkey(hotkey.value());
  if (!id) {
    write_failure_once(state, hotkey_text, "failed to register shortcut: " + id.error());
    discard_events(registry);
    return;
  }
  state.registered_text = hotkey_text;
  state.registered_id = id.value();
  dispatch_events(registry, state.registered_id, dispatch);
}

}  // namespace talvero::shortcut
