#pragma once
// The two keyboard threads the setup hook starts: the shortcut manager and
// the global key listener. Both hold the application only weakly, sleep
// until something happens, and end once the application's state is gone; a
// thread that cannot be started is written and skipped.

#include "framework/app_handle.h"

namespace talvero::app {

// The hotkey layer on the managed key source and trust check, kept in step
// with the shortcut setting whenever it is stored.
void start_shortcut_manager(const framework::AppHandle& app);

// Fn, Escape and the Option keys, from a tap of its own on the managed key source.
void start_key_listener(const framework::AppHandle& app);

}  // namespace talvero::app
