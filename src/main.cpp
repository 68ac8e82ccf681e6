// The process entry. The display backend is chosen here and nowhere else.

#include <memory>
#include <string>
#include <utility>

#include "app/run.h"
#include "commands/dispatch_command.h"
#include "framework/gtk/app_indicator_tray.h"
#include "framework/gtk/gio_opener.h"
#include "framework/gtk/gtk_backend.h"
#include "backend/keychain_entries.h"
#include "platform/linux/gdk_screen_capture.h"
#include "platform/linux/gtk_clipboard.h"
#include "platform/linux/portaudio_host.h"
#include "platform/linux/secret_service_keychain.h"
#include "platform/linux/x11_accessibility_trust.h"
#include "platform/linux/x11_frontmost_app.h"
#include "platform/linux/x11_key_source.h"
#include "platform/linux/xdg_application_catalog.h"
#include "platform/linux/xcb_key_sender.h"
#include "platform/linux/xlib_threads.h"
#include "util/log.h"

int main() {
  namespace gtk = talvero::framework::gtk;
  namespace x11 = talvero::platform::linux_x11;
  // Before GTK opens the display: it must precede every other Xlib call.
  if (!x11::init_xlib_threads()) {
    talvero::util::log_line("Talvero cannot start: Xlib cannot be used from several threads");
    return talvero::app::kStartFailedStatus;
  }
  if (auto opened = gtk::open_display(); !opened) {
    talvero::util::log_line("Talvero needs a desktop session: " + opened.error());
    return talvero::app::kStartFailedStatus;
  }
  talvero::app::RunOptions options;
  options.invoke_handler = talvero::commands::dispatch_command;
  options.opener = std::make_unique<gtk::GioOpener>();
  options.tray = std::make_unique<gtk::AppIndicatorTray>();
  options.keychain =
      std::make_shared<talvero::platform::SecretServiceKeychain>(std::string(talvero::backend::kKeychainService));
  options.audio_host = std::make_shared<talvero::platform::linux_audio::PortAudioHost>();
  options.frontmost_app = std::make_shared<x11::X11FrontmostApp>();
  options.clipboard = std::make_shared<talvero::platform::linux_gtk::GtkClipboard>();
  options.key_sender = std::make_shared<talvero::platform::linux_xcb::XcbKeySender>();
  options.key_source = std::make_shared<x11::X11KeySource>();
  options.accessibility_trust = std::make_shared<x11::X11AccessibilityTrust>();
  options.screen_capture = std::make_shared<talvero::platform::linux_gdk::GdkScreenCapture>();
  options.applications = std::make_shared<talvero::platform::linux_gio::XdgApplicationCatalog>();
  return talvero::app::run(std::make_shared<gtk::GtkBackend>(), std::move(options));
}
