/*
 * Builds the overlay callbacks of a recording. Each closure keeps a weak handle and locks it anew
 * on every call, so the application stays reachable just for that call. With the application gone,
 * the two that answer a bool say false and the other two return silently.
 */
#include "app/overlay_wiring.h"

#include <string>

#include "overlay/overlay_panel.h"
#include "overlay/overlay_states.h"

namespace talvero::app {

managers::RecordingOverlay make_recording_overlay(const framework::WeakAppHandle& app) {
  return managers::RecordingOverlay{
      .forward_state_to_footer =
          [app](std::string_view overlay_state) {
            auto live = app.lock();
            return live && overlay::forward_overlay_state_to_footer(live, std::string(overlay_state));
          },
      .show_state =
          [app](std::string_view overlay_state) {
            if (auto live = app.lock()) overlay::show_overlay_state(live, std::string(overlay_state));
          },
      .show_error =
          [app](std::string_view message) {
            if (auto live = app.lock()) overlay::show_overlay_error(live, std::string(message));
          },
      .panel_exists =
          [app] {
            auto live = app.lock();
            return live && overlay::get_overlay_panel(live) != nullptr;
          },
  };
}

}  // namespace talvero::app
