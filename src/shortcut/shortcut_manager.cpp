#include "shortcut/shortcut_manager.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "util/log.h"

namespace talvero::shortcut {

namespace {

// What woke the manager: the settings, the hotkey layer, or both.
class ManagerWake {
 public:
  struct Reasons {
    bool settings = false;
    bool events = false;
  };

  void settings_changed() { post([](Reasons& reasons) { reasons.settings = true; }); }
  void events_queued() { post([](Reasons& reasons) { reasons.events = true; }); }

  // Waits for a reason, a stop, or the end of `limit` when given.
  Reasons wait(std::stop_token stop, std::optional<std::chrono::milliseconds> limit) {
    std::unique_lock lock(mutex_);
    auto woken = [this] { return pending_.settings || pending_.events; };
    if (limit) {
      wake_.wait_for(lock, stop, *limit, woken);
    } else {
      wake_.wait(lock, stop, woken);
    }
    return std::exchange(pending_, Reasons{});
  }

 private:
  template <class Mark>
  void post(Mark mark) {
    {
      std::lock_guard lock(mutex_);
      mark(pending_);
    }
    wake_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable_any wake_;
  Reasons pending_;
};

}  // namespace

void run_shortcut_manager(const ShortcutManagerDeps& deps, std::stop_token stop) {
  auto wake = std::make_shared<ManagerWake>();
  auto registry = deps.start_hotkey_layer([wake] { wake->events_queued(); });
  if (!registry) {
    util::log_line("failed to initialize tessaro shortcut manager: " + registry.error());
    return;
  }
  // Watched before the first read, so a change in between is not missed.
  util::ChangeNotifier::Token watch;
  if (deps.watch_settings) watch = deps.watch_settings([wake] { wake->settings_changed(); });
  std::string hotkey_text = deps.read_hotkey_text();
  ShortcutPassState state;
  while (!stop.stop_requested()) {
    run_shortcut_pass(*registry.value(), state, hotkey_text, deps.dispatch);
    // A text that failed to register is tried again every interval; one that
    // does not parse waits for the setting to change.
    const bool failing = !hotkey_text.empty() && state.registered_text != hotkey_text && !state.text_unparsable;
    auto woken = wake->wait(stop, failing ? std::optional(kShortcutPassInterval) : std::nullopt);
    if (woken.settings) hotkey_text = deps.read_hotkey_text();
  }
}

}  // namespace talvero::shortcut
