#pragma once
// The global key listener: besides the hotkey layer, three keys are watched
// across the session and never kept from the application. Fn presses and
// releases go to the pages as `fn-key-event`; Escape closes the assistant's
// answer card; an Option press while a page records a new shortcut warns the
// pages with `option-key-warning`. Nothing about a key is ever written.

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

#include "framework/app_handle.h"
#include "platform/key_source.h"

namespace talvero::shortcut {

enum class ListenerKey { Escape, Fn, LeftOption, RightOption };

struct ListenerEvent {
  ListenerKey key = ListenerKey::Escape;
  bool pressed = false;

  bool operator==(const ListenerEvent&) const = default;
};

// Turns the key source's events into presses and releases of the watched
// keys; every other event gives none. Modifier keys come as flags-changed
// events: a key goes down when its flag is set and it was not down yet, and
// up otherwise (so the second Option key's release counts, although the
// first still holds the flag).
class ListenerKeys {
 public:
  std::optional<ListenerEvent> on_event(const platform::KeyEvent& event);

 private:
  bool fn_down_ = false;
  bool left_option_down_ = false;
  bool right_option_down_ = false;
};

// One watched key's press or release, on the main thread. Escape's press
// closes the card only while the overlay shows it; its release does nothing.
// Fn always reaches the pages, during shortcut capture too. Option warns only
// on a press during shortcut capture.
void on_global_key_event(const framework::AppHandle& app, const ListenerEvent& event);

// The listener thread's body: opens a tap of the source on this thread (when
// none can be opened, "global shortcut listener failed: {}" is written and
// the listener stays off) and sleeps on it, posting the watched keys to the
// main thread, until `stop` is asked for or the application is gone.
void run_key_listener(framework::WeakAppHandle app, std::shared_ptr<platform::KeySource> source,
                      std::stop_token stop);

}  // namespace talvero::shortcut
