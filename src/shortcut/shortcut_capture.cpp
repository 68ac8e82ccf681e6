#include "shortcut/shortcut_capture.h"

#include "platform/key_source.h"

namespace talvero::shortcut {

void set_shortcut_capture(const framework::AppHandle& app, managers::AudioRecordingManager& manager, bool active) {
  auto source = app.state<platform::KeySource>();
  // The flag is up before the keys get through and down only after the
  // grabs are back, so the old shortcut never starts a recording in between.
  if (active) manager.shortcut_capture_active.store(true);
  if (source) source->pause_keeping(active);
  if (!active) manager.shortcut_capture_active.store(false);
}

void end_shortcut_capture_of_gone_page(const framework::AppHandle& app) {
  auto manager = app.state<managers::AudioRecordingManager>();
  if (manager && manager->shortcut_capture_active.load()) set_shortcut_capture(app, *manager, false);
}

}  // namespace talvero::shortcut
