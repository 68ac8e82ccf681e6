/*
 * Compares the generation when the timer fires, not when it is set: a resend due at 200 ms does
 * nothing if another change came at 150 ms. The timer shares ownership of the context, which
 * therefore outlives the wait.
 */
#include "overlay/overlay_timers.h"

#include "util/guard.h"

namespace talvero::overlay {

void run_if_still_current(const framework::AppHandle& app, std::shared_ptr<OverlayContext> context,
                          std::uint64_t generation, std::chrono::milliseconds delay,
                          std::function<void()> action) {
  auto set = app.run_on_main_after(delay, [context = std::move(context), generation,
                                            action = std::move(action)] {
    if (context->is_current(generation)) (void)util::guarded("overlay timer", action);
  });
  (void)set;  // no loop, no overlay to correct
}

}  // namespace talvero::overlay
