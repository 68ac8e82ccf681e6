#pragma once
// The shortcut manager thread's body: start the hotkey layer, then run a pass
// every 10 ms until asked to stop.

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "framework/app_handle.h"
#include "shortcut/hotkey_registry.h"
#include "shortcut/shortcut_pass.h"
#include "util/result.h"

namespace talvero::shortcut {

inline constexpr auto kShortcutPassInterval = std::chrono::milliseconds(10);

struct ShortcutManagerDeps {
  // Starts the hotkey layer; its error text is written once and the manager
  // ends (the shortcut stays dead until the application starts again).
  std::function<util::Result<std::unique_ptr<HotkeyRegistry>>()> start_hotkey_layer;
  // The shortcut's hotkey text as it stands now.
  std::function<std::string()> read_hotkey_text;
  DispatchShortcutEvent dispatch;
};

void run_shortcut_manager(const ShortcutManagerDeps& deps, std::stop_token stop);

// Posts `handle_shortcut_event` to the main thread; the posted job holds its
// own handle. Fails with the framework's text once the application is gone.
DispatchShortcutEvent dispatch_to_main_thread(framework::WeakAppHandle app);

}  // namespace talvero::shortcut
