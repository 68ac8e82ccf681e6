#pragma once
// What the overlay shows: a state pill ("recording", "transcribing",
// "processing"), an error pill, a message pill, or nothing. Every operation
// may be called from any thread and never waits for the main thread: the
// generation and mode change at once on the caller's thread, the window work
// and the events follow in one main-thread step (at once on the main thread).
// Each change is sent to the overlay page and re-sent a few times shortly
// afterwards, while it is still the latest change.

#include <optional>
#include <string>

#include "framework/app_handle.h"
#include "util/result.h"

namespace talvero::overlay {

// Shows the state pill (172 x 36): `show-overlay` with the state, re-sent at
// 80, 200, 500, 1000 and 2000 ms.
void show_overlay_state(const framework::AppHandle& app, const std::string& state);

// Shows the error pill (190 x 36): `overlay-error` {message}, re-sent at 80
// and 200 ms; the panel is hidden at 2000 ms without `hide-overlay`.
void show_overlay_error(const framework::AppHandle& app, const std::string& message);

// As `show_overlay_error`, as a message pill (220 x 36) with `overlay-message`.
void show_overlay_message(const framework::AppHandle& app, const std::string& message);

// Sends `hide-overlay` and hides the panel 300 ms later; in follow-up mode
// with a stored answer it re-shows the answer card with an empty footer and
// hides nothing.
void hide_overlay(const framework::AppHandle& app);

// Hides the overlay at once so that a screen capture does not show it, in
// follow-up mode too (the follow-up flag and the stored answer stay): a new
// generation, the pill mode, `hide-overlay` and the panel hidden, in one
// main-thread step that this call waits for. Unlike the other operations it
// waits for the main thread, so it must not be called by a thread the main
// thread may wait for. Fails only when the main loop has ended.
util::Status hide_overlay_for_capture(const framework::AppHandle& app);

// In follow-up mode with a stored answer: re-shows the answer card and puts
// `state` (none: an empty footer) into its footer, and answers true; the
// caller then shows no pill. Answers false otherwise.
bool forward_overlay_state_to_footer(const framework::AppHandle& app, const std::optional<std::string>& state);

}  // namespace talvero::overlay
