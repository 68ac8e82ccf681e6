#pragma once
// Launch at login as an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/<app name>.desktop (default ~/.config).

#include <filesystem>
#include <string>

#include "framework/launch_at_login.h"
#include "util/result.h"

namespace talvero::framework {

class XdgLaunchAtLogin : public LaunchAtLogin {
 public:
  XdgLaunchAtLogin(std::string app_name, std::filesystem::path executable);

  // Writes the entry (through a temporary file renamed over it).
  util::Status enable() override;
  // Removes the entry; succeeds when there is none.
  util::Status disable() override;
  // True when the entry exists.
  util::Result<bool> is_enabled() const override;

  // Where the entry lives, following the environment at the time of the call.
  util::Result<std::filesystem::path> entry_path() const;

 private:
  std::string app_name_;
  std::filesystem::path executable_;
};

}  // namespace talvero::framework
