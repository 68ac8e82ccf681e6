/*
 * Carries out the pages' window, link and settings commands by calling the application handle, its
 * opener or the main window, and turns each status into a command answer. Success is JSON null,
 * except for the link command's object, and a failure's text becomes the command's error. Two
 * local helpers hold that translation, so most commands are a single call.
 */
#include "commands/window_commands.h"

#include <memory>

#include "app/generate_context.h"
#include "app/main_window.h"
#include "framework/opener.h"
#include "framework/window.h"

namespace talvero::commands {

namespace {

// Runs `action` on the main window when it exists; null either way.
template <class Action>
CommandResult on_main_window(CommandContext& context, Action action) {
  // The handle answers no window both when "main" is absent and when the main thread could not be
  // asked; either way the command succeeds with null.
  std::shared_ptr<framework::Window> window = context.app.get_window(app::kMainWindowLabel);
  if (!window) return util::Json();
  // The action's status lives only in this test, so its error text is passed on before the null
  // below.
  if (auto done = action(*window); !done) return util::fail(done.error());
  return util::Json();
}

// For calls that have no value to report: a failed status gives its text, a good one gives null.
CommandResult null_or_error(const util::Status& status) {
  if (!status) return util::fail(status.error());
  return util::Json();
}

}  // namespace

util::Status open_system_settings(const framework::AppHandle& app, framework::SettingsPage page) {
  return app.opener().open_settings_page(page);
}

CommandResult close_window(CommandContext& context) {
  return on_main_window(context, [](const framework::Window& window) { return window.close(); });
}

CommandResult minimize_window(CommandContext& context) {
  return on_main_window(context, [](const framework::Window& window) { return window.minimize(); });
}

CommandResult show_main_window(CommandContext& context) { return null_or_error(app::reveal_main_window(context.app)); }

CommandResult quit_app(CommandContext& context) {
  context.app.exit(0);
  return util::Json();
}

CommandResult open_external_url(CommandContext& context) {
  // The address goes to the opener as the page sent it; this command does no checking of its own.
  if (auto opened = context.app.opener().open_url(context.args.text("url")); !opened) {
    return util::fail(opened.error());
  }
  return util::Json{{"success", true}};
}

CommandResult open_accessibility_settings(CommandContext& context) {
  return null_or_error(open_system_settings(context.app, framework::SettingsPage::accessibility));
}

CommandResult open_microphone_settings(CommandContext& context) {
  return null_or_error(open_system_settings(context.app, framework::SettingsPage::microphone));
}

CommandResult open_sound_input_settings(CommandContext& context) {
  return null_or_error(open_system_settings(context.app, framework::SettingsPage::sound_input));
}

}  // namespace talvero::commands
