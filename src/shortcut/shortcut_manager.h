#pragma once
// The shortcut manager thread's body: start the hotkey layer, then run a pass
// whenever the shortcut settings may have changed or the layer has events,
// until asked to stop. While the shortcut fails to register it is tried
// again every 10 ms; otherwise (a text that does not parse included) the
// thread sleeps.

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "shortcut/hotkey_registry.h"
#include "shortcut/shortcut_pass.h"
#include "util/change_notifier.h"
#include "util/result.h"

namespace talvero::shortcut {

inline constexpr auto kShortcutPassInterval = std::chrono::milliseconds(10);

struct ShortcutManagerDeps {
  // Starts the hotkey layer, which calls `on_events` whenever it has queued
  // presses or releases; its error text is written once and the manager ends
  // (the shortcut stays dead until the application starts again).
  std::function<util::Result<std::unique_ptr<HotkeyRegistry>>(std::function<void()> on_events)> start_hotkey_layer;
  // The shortcut's hotkey text as it stands now.
  std::function<std::string()> read_hotkey_text;
  // Calls `changed` whenever the shortcut settings may have changed, for as
  // long as the answered token is kept.
  std::function<util::ChangeNotifier::Token(util::ChangeNotifier::Listener changed)> watch_settings;
  DispatchShortcutEvent dispatch;
};

void run_shortcut_manager(const ShortcutManagerDeps& deps, std::stop_token stop);

}  // namespace talvero::shortcut
