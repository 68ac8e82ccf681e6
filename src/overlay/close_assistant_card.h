#pragma once
// Closing the assistant's answer card, as Escape and the close command do:
// the conversation ends with it.

#include "framework/app_handle.h"

namespace talvero::overlay {

// Clears the shared recording manager's conversation and kept screenshot
// (when the manager is managed), then leaves follow-up mode and hides the
// overlay.
void close_assistant_card(const framework::AppHandle& app);

}  // namespace talvero::overlay
