#pragma once
// Opens a settings page of the desktop: the first installed desktop entry of
// `settings_page_entries`, found in the XDG data folders as the environment
// names them at the call, launched through GIO (an argument list, never a
// shell).

#include "framework/opener.h"
#include "util/result.h"

namespace talvero::framework::gtk {

util::Status open_desktop_settings(SettingsPage page);

}  // namespace talvero::framework::gtk
