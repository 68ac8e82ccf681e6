#pragma once
// The tray icon and its menu: show the main window, start or stop a
// recording, check for updates, quit. Built once by the setup hook.

#include <string_view>
#include <vector>

#include "framework/app_handle.h"
#include "framework/tray.h"
#include "util/result.h"

namespace talvero::app {

inline constexpr std::string_view kTrayStillProcessingText = "Still processing the previous recording.";

// "show", "toggle-recording", "check-updates", a separator, "quit".
std::vector<framework::TrayMenuItem> tray_menu_items();

// Shows the icon (titled with the product name, pictured with the default
// window icon when the configuration has one) with the menu above; the
// update check asks `update_site_url`. The tray service's error on failure.
util::Status set_up_tray(const framework::AppHandle& app, std::string_view update_site_url);

// A menu choice, on the main thread. Unknown ids do nothing.
void on_tray_menu_event(const framework::AppHandle& app, std::string_view item_id, std::string_view update_site_url);

}  // namespace talvero::app
