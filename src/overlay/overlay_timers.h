#pragma once
// Overlay timers: main-loop timers that act only while the overlay is still
// at the generation they were set for. They are never cancelled; a newer
// overlay change simply makes them do nothing. A timer that cannot be set
// (the loop has ended) is skipped.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/app_handle.h"
#include "overlay/overlay_context.h"

namespace talvero::overlay {

void run_if_still_current(const framework::AppHandle& app, std::shared_ptr<OverlayContext> context,
                          std::uint64_t generation, std::chrono::milliseconds delay,
                          std::function<void()> action);

}  // namespace talvero::overlay
