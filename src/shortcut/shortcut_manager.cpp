#include "shortcut/shortcut_manager.h"

#include <condition_variable>
#include <mutex>

#include "shortcut/shortcut_event.h"
#include "util/log.h"

namespace talvero::shortcut {

void run_shortcut_manager(const ShortcutManagerDeps& deps, std::stop_token stop) {
  auto registry = deps.start_hotkey_layer();
  if (!registry) {
    util::log_line("failed to initialize tessaro shortcut manager: " + registry.error());
    return;
  }
  ShortcutPassState state;
  std::mutex mutex;
  std::condition_variable_any wake;
  while (!stop.stop_requested()) {
    run_shortcut_pass(*registry.value(), state, deps.read_hotkey_text(), deps.dispatch);
    // Sleeps one interval, or less when a stop is asked for.
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, kShortcutPassInterval, [] { return false; });
  }
}

DispatchShortcutEvent dispatch_to_main_thread(framework::WeakAppHandle app) {
  return [app = std::move(app)](bool pressed) -> util::Status {
    framework::AppHandle live = app.lock();
    if (!live) return util::fail(std::string(framework::kLoopNotRunningText));
    return live.run_on_main([live, pressed] { handle_shortcut_event(live, pressed); });
  };
}

}  // namespace talvero::shortcut
