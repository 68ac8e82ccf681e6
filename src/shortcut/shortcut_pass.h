#pragma once
// One pass of the shortcut manager: keep the registered hotkey in step with
// the shortcut's hotkey text, then hand on the events of that hotkey.

#include <functional>
#include <optional>
#include <string>

#include "hotkeys/hotkey.h"
#include "shortcut/hotkey_registry.h"
#include "util/result.h"

namespace talvero::shortcut {

// What the manager keeps from one pass to the next.
struct ShortcutPassState {
  std::optional<std::string> registered_text;
  hotkeys::HotkeyId registered_id = 0;
  // The text whose parse or register failure was written last: a text that
  // keeps failing is retried every pass but written once per change of text.
  std::optional<std::string> failure_written_for;
  // Set when the text itself does not parse: only a change of the setting
  // can mend that, so nothing is retried meanwhile.
  bool text_unparsable = false;
};

// Hands on a press (true) or release (false); fails when it cannot be taken.
using DispatchShortcutEvent = std::function<util::Status(bool pressed)>;

// An unchanged text only drains the events. A changed one unregisters the old
// hotkey (a failure is written and the old text forgotten anyway), then
// parses and registers the new text. An empty text, or a parse or register
// failure, leaves nothing registered and discards the pending events.
// Events of any other id than the registered one are skipped. Nothing about
// a key or a key event is ever written, only the setting's text.
void run_shortcut_pass(HotkeyRegistry& registry, ShortcutPassState& state, const std::string& hotkey_text,
                       const DispatchShortcutEvent& dispatch);

}  // namespace talvero::shortcut
