#include "shortcut/shortcut_event.h"

#include "managers/recording_services.h"
#include "managers/recording_start.h"
#include "managers/recording_stop.h"
#include "shortcut/shortcut_setting.h"
#include "util/page_events.h"

namespace talvero::shortcut {

void handle_shortcut_event(const framework::AppHandle& app, managers::AudioRecordingManager& manager,
                           store::StoreCells& store, bool pressed) {
  if (manager.shortcut_capture_active.load()) return;
  const ShortcutSetting setting = read_shortcut_setting(store);
  if (setting.keys.empty()) return;

  (void)app.emit(util::events::kShortcutKeysEvent, util::Json{{"type", pressed ? "down" : "up"}});
  if (manager.is_processing->load()) return;

  bool recording = manager.is_recording->load();
  if (setting.push_to_talk) {
    if (pressed) {
      (void)managers::start_recording_session(app, manager, managers::TriggerSource::Shortcut);
    } else if (recording) {
      (void)managers::stop_recording_session(app, manager);
    }
    return;
  }
  if (!pressed) return;
  if (recording) {
    (void)managers::stop_recording_session(app, manager);
  } else {
    (void)managers::start_recording_session(app, manager, managers::TriggerSource::Shortcut);
  }
}

void handle_shortcut_event(const framework::AppHandle& app, bool pressed) {
  auto manager = app.state<managers::AudioRecordingManager>();
  auto services = app.state<managers::RecordingServices>();
  if (!manager || !services || !services->store) return;
  handle_shortcut_event(app, *manager, *services->store, pressed);
}

}  // namespace talvero::shortcut
