#pragma once
// The shell's window and link commands: close, minimise and reveal the main
// window, quit, open a web link, and open the three settings pages.

#include <string_view>

#include "commands/command_context.h"
#include "framework/app_handle.h"
#include "framework/opener.h"
#include "util/result.h"

namespace talvero::commands {

// Opens the desktop's settings for `page` through the application's opener;
// its error text on failure (also where the desktop has no such settings).
util::Status open_system_settings(const framework::AppHandle& app, framework::SettingsPage page);

// null; nothing happens while "main" is absent; the framework's text when the
// request cannot be carried out.
CommandResult close_window(CommandContext& context);
CommandResult minimize_window(CommandContext& context);
// null, or the reveal's error text ("Main window config is missing").
CommandResult show_main_window(CommandContext& context);
// null; never fails (the exit ends the process at once when the loop is gone).
CommandResult quit_app(CommandContext& context);
// {success: true}, or the opener's error text.
CommandResult open_external_url(CommandContext& context);
// null, or the opener's error text.
CommandResult open_accessibility_settings(CommandContext& context);
CommandResult open_microphone_settings(CommandContext& context);
CommandResult open_sound_input_settings(CommandContext& context);

}  // namespace talvero::commands
