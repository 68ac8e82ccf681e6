#pragma once
// Starting the application when the user logs in: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/Talvero.desktop). Registered as a service; the
// application reaches it through `AppHandle::launch_at_login()`.

#include "framework/app.h"
#include "util/result.h"

namespace talvero::framework {

class LaunchAtLogin : public Service {
 public:
  std::string name() const override { return "autostart"; }
  util::Status init(AppHandle) override { return {}; }
  virtual util::Status enable() = 0;
  // Succeeds when there is no entry.
  virtual util::Status disable() = 0;
  virtual util::Result<bool> is_enabled() const = 0;
};

}  // namespace talvero::framework
