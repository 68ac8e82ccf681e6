#pragma once
// A press or release of the registered shortcut, on the main thread: tell the
// pages, then start or stop a recording as the mode says.

#include "framework/app_handle.h"
#include "managers/audio_recording_manager.h"
#include "store/store_cells.h"

namespace talvero::shortcut {

// Nothing happens while a page records a new shortcut or when the setting
// names no key. `shortcut-keys-event` {type: "down"|"up"} goes out even while
// a recording is processed; then nothing else happens. Push-to-talk: a press
// starts (trigger "shortcut"), a release stops a running recording. Toggle: a
// press stops a running recording or starts one; a release does nothing.
// Start and stop report their own failures.
void handle_shortcut_event(const framework::AppHandle& app, managers::AudioRecordingManager& manager,
                           store::StoreCells& store, bool pressed);

// The same with the application's recording manager and store; does nothing
// when they are not managed.
void handle_shortcut_event(const framework::AppHandle& app, bool pressed);

}  // namespace talvero::shortcut
