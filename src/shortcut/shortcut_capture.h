#pragma once
// A page's capture of a new shortcut, as the native side follows it. While
// it lasts, the old shortcut starts no recording (its events are dropped on
// the main thread) and the key source keeps nothing from the focused window,
// so every key reaches the page, or whichever application has the focus, as
// on a desktop without this application; X11's grabs would otherwise take
// the old shortcut's key before the page could record it.

#include "framework/app_handle.h"
#include "managers/audio_recording_manager.h"

namespace talvero::shortcut {

void set_shortcut_capture(const framework::AppHandle& app, managers::AudioRecordingManager& manager, bool active);

// The capture's page is gone (the window closed, or its page reloaded or
// replaced): a capture it left open ends, or the shortcut would stay dead.
void end_shortcut_capture_of_gone_page(const framework::AppHandle& app);

}  // namespace talvero::shortcut
