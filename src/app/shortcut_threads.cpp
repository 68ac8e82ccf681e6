/*
 * Starts two detached threads, one keeping the hotkey layer in step with the settings and one
 * listening for single keys. Nobody joins them, so each closure owns its captures: shared key
 * services, a weak application and a stop token that ends the loop. Without a managed application
 * state no thread is started.
 */
#include "app/shortcut_threads.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "app/state_lookup.h"
#include "platform/accessibility_trust.h"
#include "platform/key_source.h"
#include "shortcut/hotkey_layer.h"
#include "shortcut/shortcut_dispatch.h"
#include "shortcut/key_listener.h"
#include "shortcut/shortcut_manager.h"
#include "shortcut/shortcut_setting.h"
#include "util/log.h"

namespace talvero::app {

namespace {

// The body is moved into the new thread, so it must not refer to the caller's locals. The
// std::thread constructor throws when the system refuses a thread; that is logged and the caller
// goes on.
template <class Body>
void start_detached(const char* name, Body body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& error) {
    util::log_line(std::string("failed to start the ") + name + ": " + error.what());
  }
}

}  // namespace

void start_shortcut_manager(const framework::AppHandle& app) {
  auto state = get_app_state(app);
  if (!state) return;
  auto source = app.state<platform::KeySource>();
  auto trust = app.state<platform::AccessibilityTrust>();
  // The application and its store are held weakly; the manager stops when
  // the application's state goes.
  std::weak_ptr<store::StoreCells> weak_store = state->store;
  // Only the token goes into the closure. Capturing the state itself would keep it alive from the
  // very thread that waits for its end.
  auto stop = state->keyboard_threads_stop.token();
  start_detached("shortcut manager", [source, trust, weak_store, stop, weak_app = app.weak()] {
    // The callbacks refer to this closure's own captures, so they are valid only until the body
    // returns.
    shortcut::ShortcutManagerDeps deps{
        .start_hotkey_layer =
            [&](std::function<void()> on_events) {
              return shortcut::start_hotkey_layer(source, trust, std::move(on_events));
            },
        .read_hotkey_text =
            [&]() -> std::string {
          auto store = weak_store.lock();
          // With the store gone the shortcut reads as empty text.
          if (!store) return {};
          return shortcut::shortcut_to_hotkey_text(shortcut::read_shortcut_setting(*store));
        },
        .watch_settings =
            [&](util::ChangeNotifier::Listener changed) -> util::ChangeNotifier::Token {
          auto store = weak_store.lock();
          // No store means nothing to subscribe to, and the null token says so.
          if (!store) return nullptr;
          return store->settings_changed.subscribe(std::move(changed));
        },
        .dispatch = shortcut::dispatch_to_recording_thread(weak_app),
    };
    shortcut::run_shortcut_manager(deps, stop);
  });
}

void start_key_listener(const framework::AppHandle& app) {
  auto state = get_app_state(app);
  if (!state) return;
  start_detached("key listener", [weak_app = app.weak(), source = app.state<platform::KeySource>(),
                                  stop = state->keyboard_threads_stop.token()] {
    shortcut::run_key_listener(weak_app, source, stop);
  });
}

}  // namespace talvero::app
