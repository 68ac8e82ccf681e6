/*
 * Builds the tray menu and turns a chosen item's id into an action on the application. The ids in
 * the item list and those compared in the event handler are the same texts and must change
 * together. Setup hands the tray a callback that locks the application for each choice, so a
 * choice made after the application has gone does nothing.
 */
#include "app/tray_menu.h"

#include <string>

#include "app/main_window.h"
#include "app/state_lookup.h"
#include "app/update_check.h"
#include "managers/recording_start.h"
#include "managers/recording_stop.h"

namespace talvero::app {

namespace {

// Processing is tested before recording, so while the previous job runs a click neither starts nor
// stops anything and the pages get an error text instead.
void toggle_recording(const framework::AppHandle& app) {
  auto manager = get_audio_manager(app);
  if (!manager) return;
  if (manager->is_processing->load()) {
    (void)app.emit("recording-error", util::Json(kTrayStillProcessingText));
  } else if (manager->is_recording->load()) {
    (void)managers::stop_recording_session(app, *manager);
  } else {
    (void)managers::start_recording_session(app, *manager, managers::TriggerSource::Tray);
  }
}

void check_updates(const framework::AppHandle& app, std::string_view update_site_url) {
  (void)reveal_main_window(app);
  (void)app.emit(kUpdaterStatusEvent, checking_status(app.identity().version));
  // Started after the "checking" status is sent, so the thread's final status cannot be overtaken
  // by it.
  start_update_check(app, update_site_url);
}

}  // namespace

std::vector<framework::TrayMenuItem> tray_menu_items() {
  return {
      {"show", "Show Talvero", false},
      {"toggle-recording", "Start/Stop Recording", false},
      {"check-updates", "Check for Updates...", false},
      {"", "", true},
      {"quit", "Quit", false},
  };
}

util::Status set_up_tray(const framework::AppHandle& app, std::string_view update_site_url) {
  // The menu's actions live in the tray, a service the application owns, so
  // they hold the application weakly.
  auto on_activate = [weak = app.weak(), site = std::string(update_site_url)](const std::string& item_id) {
    if (auto live = weak.lock()) on_tray_menu_event(live, item_id, site);
  };
  // A null icon means none is configured; an empty image is passed on in its place.
  const framework::RgbaImage* icon = app.default_window_icon();
  return app.show_tray(icon ? *icon : framework::RgbaImage{}, app.identity().product_name, tray_menu_items(),
                       on_activate);
}

void on_tray_menu_event(const framework::AppHandle& app, std::string_view item_id, std::string_view update_site_url) {
  if (item_id == "show") {
    (void)reveal_main_window(app);
  } else if (item_id == "quit") {
    app.exit(0);
  } else if (item_id == "toggle-recording") {
    toggle_recording(app);
  } else if (item_id == "check-updates") {
    check_updates(app, update_site_url);
  }
}

}  // namespace talvero::app
