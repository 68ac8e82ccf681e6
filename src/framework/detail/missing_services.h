#pragma once
// Stand-ins for services the application did not register (or a handle that
// refers to no application): every call answers an error text. They hold no
// state, so one shared instance of each serves every caller.

#include "framework/launch_at_login.h"
#include "framework/opener.h"
#include "framework/tray.h"

namespace talvero::framework::detail {

LaunchAtLogin& missing_launch_at_login();
Opener& missing_opener();
Tray& missing_tray();

}  // namespace talvero::framework::detail
