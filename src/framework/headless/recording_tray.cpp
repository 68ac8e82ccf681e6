/*
 * Keeps the last shown icon, title, menu and callback so that a test can inspect them and simulate
 * a click. Each show replaces the previous contents, and click runs the stored callback on the
 * application's main thread.
 */
#include "framework/headless/recording_tray.h"

#include <algorithm>
#include <utility>

namespace talvero::framework::headless {

util::Status RecordingTray::init(AppHandle app) {
  std::lock_guard lock(mutex_);
  // Held weakly, so click must lock it first and returns false once the application is gone.
  app_ = app.weak();
  return {};
}

util::Status RecordingTray::show(const RgbaImage& icon, std::string_view title,
                                 const std::vector<TrayMenuItem>& menu, OnActivate on_activate) {
  std::lock_guard lock(mutex_);
  // A failed show leaves the earlier tray contents and callback in place.
  if (error_) return util::fail(*error_);
  shown_ = true;
  icon_ = icon;
  title_ = std::string(title);
  menu_ = menu;
  on_activate_ = std::move(on_activate);
  return {};
}

void RecordingTray::remove() {
  std::lock_guard lock(mutex_);
  // The title and icon stay readable after removal; without menu and callback, click returns
  // false.
  shown_ = false;
  menu_.clear();
  on_activate_ = nullptr;
}

void RecordingTray::set_error(std::optional<std::string> error_text) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error_text);
}

bool RecordingTray::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::string RecordingTray::title() const {
  std::lock_guard lock(mutex_);
  return title_;
}

std::vector<TrayMenuItem> RecordingTray::menu() const {
  std::lock_guard lock(mutex_);
  return menu_;
}

RgbaImage RecordingTray::icon() const {
  std::lock_guard lock(mutex_);
  return icon_;
}

bool RecordingTray::click(const std::string& item_id) const {
  OnActivate action;
  AppHandle app;
  {
    std::lock_guard lock(mutex_);
    bool known = std::any_of(menu_.begin(), menu_.end(), [&](const TrayMenuItem& item) {
      // A separator cannot be clicked, even if its id matches.
      return !item.separator && item.id == item_id;
    });
    if (!known || !on_activate_) return false;
    // Copied so that a show or remove during the call cannot destroy the callback while it runs.
    action = on_activate_;
    app = app_.lock();
  }
  // Outside the lock: the action may show the tray again.
  return app && app.run_on_main_sync([&] { action(item_id); }).ok();
}

}  // namespace talvero::framework::headless
