#pragma once
// The overlay window "recording_overlay": one small borderless, transparent
// panel that floats above every window and never takes the keyboard focus,
// except the answer card when it is clicked (for its arrow keys).
// It is made once (normally by the setup hook), hidden, and afterwards only
// moved, resized, shown and hidden; it is never closed.

#include <memory>
#include <optional>
#include <string_view>

#include "framework/app_handle.h"
#include "framework/window.h"
#include "framework/window_config.h"

namespace talvero::overlay {

inline constexpr std::string_view kOverlayLabel = "recording_overlay";

// The window as it is made, at `position`.
framework::WindowConfig overlay_window_config(framework::LogicalPosition position);

// The monitor under the pointer, else the primary monitor, else none. Reads
// the screen on the main thread (from another thread it waits for it).
std::optional<framework::Monitor> monitor_under_cursor(const framework::AppHandle& app);

// The overlay window if it has been made; never waits for the main thread,
// so any thread (the level meter too) may ask.
std::shared_ptr<framework::Window> get_overlay_panel(const framework::AppHandle& app);

// The overlay window, made on the monitor under the pointer when it does not
// exist yet; an existing window is answered unmoved. On the main thread the
// answer is final: none when no monitor is known or the making failed
// ("failed to create recording overlay panel: {}" on standard error; a later
// call tries again). Any other thread never waits for the main thread (it may
// hold the recording lock that a command on the main thread is waiting for):
// it hands the making to the main thread and answers none until the window
// exists.
std::shared_ptr<framework::Window> ensure_overlay_panel(const framework::AppHandle& app);

using Placement = framework::LogicalPosition (*)(const framework::Monitor&);

// Main thread: moves the panel to `place` on the monitor under the pointer
// (left where it is when there is none), resizes it and shows it, in this one
// step so that no move can arrive after the show. Failures are ignored.
void show_overlay_panel(const framework::AppHandle& app, const framework::Window& panel, Placement place,
                        framework::LogicalSize size);

// Main thread: hides the panel (giving back the focus it took); a failure
// is ignored.
void hide_overlay_panel(const framework::Window& panel);

// Any thread: a panel that took the focus on a click gives it back to the
// window that had it, before keys are posted to that window. Waits for the
// main thread.
void return_overlay_focus(const framework::AppHandle& app);

}  // namespace talvero::overlay
