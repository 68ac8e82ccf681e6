/*
 * Reads a listen-only tap on the listener's thread and acts on a few keys on the main thread. Raw
 * events go through ListenerKeys, which remembers which modifiers are down and is used by the
 * listener thread alone. What it yields is posted to on_global_key_event, where the overlay's mode
 * or the capture flag is read at the time the task runs.
 */
#include "shortcut/key_listener.h"

#include <string>

#include "managers/audio_recording_manager.h"
#include "overlay/close_assistant_card.h"
#include "overlay/overlay_context.h"
#include "util/log.h"
#include "util/page_events.h"

namespace talvero::shortcut {

namespace {

// macOS key codes of the watched keys.
constexpr std::uint16_t kEscapeCode = 0x35;
constexpr std::uint16_t kLeftOptionCode = 0x3A;
constexpr std::uint16_t kRightOptionCode = 0x3D;
constexpr std::uint16_t kFnCode = 0x3F;

// The modifier key's new state from a flags-changed event.
ListenerEvent modifier_change(ListenerKey key, bool& down, bool flag_set) {
  // The flag alone cannot tell the two Option keys apart. With left held, pressing right finds the
  // flag set and right not down, so it goes down. Releasing right finds the flag still set by
  // left, but right was down, so the result is false: a release.
  down = flag_set && !down;
  return ListenerEvent{key, down};
}

}  // namespace

std::optional<ListenerEvent> ListenerKeys::on_event(const platform::KeyEvent& event) {
  using platform::KeyEventKind;
  switch (event.kind) {
    case KeyEventKind::KeyDown:
    case KeyEventKind::KeyUp:
      if (event.key_code != kEscapeCode) return std::nullopt;
      return ListenerEvent{ListenerKey::Escape, event.kind == KeyEventKind::KeyDown};
    case KeyEventKind::FlagsChanged:
      switch (event.key_code) {
        case kFnCode:
          return modifier_change(ListenerKey::Fn, fn_down_, (event.flags & platform::kFlagFn) != 0);
        case kLeftOptionCode:
          return modifier_change(ListenerKey::LeftOption, left_option_down_,
                                 (event.flags & platform::kFlagOption) != 0);
        case kRightOptionCode:
          return modifier_change(ListenerKey::RightOption, right_option_down_,
                                 (event.flags & platform::kFlagOption) != 0);
        default:
          return std::nullopt;
      }
    case KeyEventKind::TapDisabled:
      // Releases may have been missed: the flags say what is still down.
      if (!(event.flags & platform::kFlagFn)) fn_down_ = false;
      // Both Option keys share one flag, so only its absence shows that both are up. Clearing
      // yields no event, but lets the next press count as a press.
      if (!(event.flags & platform::kFlagOption)) left_option_down_ = right_option_down_ = false;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void on_global_key_event(const framework::AppHandle& app, const ListenerEvent& event) {
  switch (event.key) {
    case ListenerKey::Escape:
      if (event.pressed && overlay::overlay_mode(app) == overlay::OverlayMode::Card) {
        overlay::close_assistant_card(app);
      }
      return;
    case ListenerKey::Fn:
      (void)app.emit(util::events::kFnKeyEvent, util::Json{{"type", event.pressed ? "down" : "up"}});
      return;
    case ListenerKey::LeftOption:
    case ListenerKey::RightOption: {
      auto manager = app.state<managers::AudioRecordingManager>();
      if (event.pressed && manager && manager->shortcut_capture_active.load()) {
        (void)app.emit(util::events::kOptionKeyWarning, util::Json(nullptr));
      }
      return;
    }
  }
}

void run_key_listener(framework::WeakAppHandle app, std::shared_ptr<platform::KeySource> source,
                      std::stop_token stop) {
  if (!source) {
    util::log_line("global shortcut listener failed: no key source");
    return;
  }
  auto tap = source->open_tap();
  if (!tap) {
    util::log_line("global shortcut listener failed: " + tap.error());
    return;
  }
  // The tap is read here, and only the watched keys go on to the main
  // thread, where the commands and the shortcut handler run too.
  ListenerKeys keys;
  auto handle = [&](const platform::KeyEvent& key_event) {
    if (auto event = keys.on_event(key_event)) {
      // Locked per event, so this thread does not keep the application alive while it sleeps. The
      // posted task carries its own handle and event, as these locals may be gone when it runs.
      if (auto live = app.lock()) {
        (void)live.run_on_main([live, event = *event] { on_global_key_event(live, event); });
      }
    }
    return false;  // listen only: nothing is kept from the application
  };
  // Declared after the tap, so it is destroyed first and cannot call the waker once the tap is
  // gone. If the stop came earlier, the waker runs right here.
  std::stop_callback wake_on_stop(stop, tap.value()->waker());
  while (!stop.stop_requested() && !app.expired()) tap.value()->run_slice(platform::kUntilWoken, handle);
}

}  // namespace talvero::shortcut
