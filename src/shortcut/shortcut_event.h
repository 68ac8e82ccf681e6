#pragma once
// A press or release of the registered shortcut: tell the pages, then start
// or stop a recording as the mode says.

#include <vector>

#include "framework/app_handle.h"
#include "managers/audio_recording_manager.h"
#include "store/store_cells.h"

namespace talvero::shortcut {

enum class ShortcutAction { None, Start, Stop };

// What presses (true) and releases (false), in the order made, ask of the
// recording, from whether one runs now. Push-to-talk: the last event names
// the wanted state (held: recording). Toggle: each press flips the wanted
// state; releases count for nothing. A run of events that leaves the
// recording as it is asks for nothing, so a tap made while the microphone
// was still opening costs no stop and new start.
ShortcutAction shortcut_action(const std::vector<bool>& presses, bool recording, bool push_to_talk);

// The part of an event that happens as it arrives: nothing while a page
// records a new shortcut or when the setting names no key (answers false);
// otherwise `shortcut-keys-event` {type: "down"|"up"} goes out (even while a
// recording is processed) and the answer is true.
bool announce_shortcut_event(const framework::AppHandle& app, managers::AudioRecordingManager& manager,
                             store::StoreCells& store, bool pressed);

// Starts (trigger "shortcut") or stops a recording as `shortcut_action` says
// for the announced events; nothing while a recording is processed. Start
// and stop report their own failures.
void apply_shortcut_events(const framework::AppHandle& app, managers::AudioRecordingManager& manager,
                           store::StoreCells& store, const std::vector<bool>& presses);

// One event: announced, then applied.
void handle_shortcut_event(const framework::AppHandle& app, managers::AudioRecordingManager& manager,
                           store::StoreCells& store, bool pressed);

// The same with the application's recording manager and store; does nothing
// when they are not managed.
void handle_shortcut_event(const framework::AppHandle& app, bool pressed);

}  // namespace talvero::shortcut
