/*
 * Decides what shortcut presses and releases mean for the recording and carries it out.
 * shortcut_action is the pure decision, announce_shortcut_event the gate that tells the pages, and
 * apply_shortcut_events reads the current state and starts or stops. The handle_shortcut_event
 * overloads run both steps at once on the caller's thread.
 */
#include "shortcut/shortcut_event.h"

#include "managers/recording_services.h"
#include "managers/recording_start.h"
#include "managers/recording_stop.h"
#include "shortcut/shortcut_setting.h"
#include "util/page_events.h"

namespace talvero::shortcut {

ShortcutAction shortcut_action(const std::vector<bool>& presses, bool recording, bool push_to_talk) {
  if (presses.empty()) return ShortcutAction::None;
  bool wanted = recording;
  if (push_to_talk) {
    wanted = presses.back();
  } else {
    // With no recording running, press, release, press goes true, true, false: back to the start,
    // so None. Press, release alone ends at true, so Start.
    for (bool pressed : presses) wanted = pressed ? !wanted : wanted;
  }
  if (wanted == recording) return ShortcutAction::None;
  return wanted ? ShortcutAction::Start : ShortcutAction::Stop;
}

bool announce_shortcut_event(const framework::AppHandle& app, managers::AudioRecordingManager& manager,
                             store::StoreCells& store, bool pressed) {
  if (manager.shortcut_capture_active.load()) return false;
  if (read_shortcut_setting(store).keys.empty()) return false;
  (void)app.emit(util::events::kShortcutKeysEvent, util::Json{{"type", pressed ? "down" : "up"}});
  return true;
}

void apply_shortcut_events(const framework::AppHandle& app, managers::AudioRecordingManager& manager,
                           store::StoreCells& store, const std::vector<bool>& presses) {
  // Events that arrive here during processing are dropped, not kept for later.
  if (manager.is_processing->load()) return;
  const bool push_to_talk = read_shortcut_setting(store).push_to_talk;
  // The recording state is read now rather than when the keys were pressed, so a start that has
  // settled in the meantime is counted.
  switch (shortcut_action(presses, manager.is_recording->load(), push_to_talk)) {
    case ShortcutAction::Start:
      (void)managers::start_recording_session(app, manager, managers::TriggerSource::Shortcut);
      break;
    case ShortcutAction::Stop:
      (void)managers::stop_recording_session(app, manager);
      break;
    case ShortcutAction::None:
      break;
  }
}

void handle_shortcut_event(const framework::AppHandle& app, managers::AudioRecordingManager& manager,
                           store::StoreCells& store, bool pressed) {
  if (!announce_shortcut_event(app, manager, store, pressed)) return;
  apply_shortcut_events(app, manager, store, {pressed});
}

void handle_shortcut_event(const framework::AppHandle& app, bool pressed) {
  auto manager = app.state<managers::AudioRecordingManager>();
  auto services = app.state<managers::RecordingServices>();
  if (!manager || !services || !services->store) return;
  handle_shortcut_event(app, *manager, *services->store, pressed);
}

}  // namespace talvero::shortcut
