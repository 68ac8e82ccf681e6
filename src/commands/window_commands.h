#pragma once
// The shell's window and link commands: close, minimise and reveal the main
// window, quit, open a web link, and open the three settings pages.

#include <string_view>

#include "commands/command_context.h"
#include "framework/app_handle.h"
#include "util/result.h"

namespace talvero::commands {

// The settings pages the permission steps link to, handed to the opener as
// they are: the opener answers its own text where the desktop has no handler.
inline constexpr std::string_view kAccessibilitySettingsUrl =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
inline constexpr std::string_view kMicrophoneSettingsUrl =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone";
inline constexpr std::string_view kSoundInputSettingsUrl =
    "x-apple.systempreferences:com.apple.Sound-Settings.extension?input";

// Opens `url` through the application's opener; its error text on failure.
util::Status open_system_settings_url(const framework::AppHandle& app, std::string_view url);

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
