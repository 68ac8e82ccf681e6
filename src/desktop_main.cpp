/*
 * Starts the application on the Linux desktop: it prepares Xlib and the display, fills the run
 * options with the Linux services, and passes them with the GTK backend to the run function, whose
 * answer is the exit code. The order matters, because Xlib's thread support has to be set up
 * before the display is opened. Either step failing ends the start with a log line and the
 * start-failed status, before any service is made.
 */
#include "desktop_main.h"

#include <memory>
#include <string>
#include <utility>

#include "app/run.h"
#include "backend/keychain_entries.h"
#include "framework/gtk/app_indicator_tray.h"
#include "framework/gtk/gio_opener.h"
#include "framework/gtk/gtk_backend.h"
#include "platform/linux/gdk_screen_capture.h"
#include "platform/linux/gtk_clipboard.h"
#include "platform/linux/pulse_or_alsa_host.h"
#include "platform/linux/secret_service_keychain.h"
#include "platform/linux/x11_accessibility_trust.h"
#include "platform/linux/x11_frontmost_app.h"
#include "platform/linux/x11_key_source.h"
#include "platform/linux/x11_paste_scout.h"
#include "platform/linux/xcb_key_sender.h"
#include "platform/linux/xdg_application_catalog.h"
#include "platform/linux/xlib_threads.h"
#include "util/log.h"

namespace talvero {

int run_desktop(framework::InvokeHandler invoke_handler, std::filesystem::path single_instance_socket) {
  namespace gtk = framework::gtk;
  namespace x11 = platform::linux_x11;
  // Before GTK opens the display: it must precede every other Xlib call.
  if (!x11::init_xlib_threads()) {
    util::log_line("Talvero cannot start: Xlib cannot be used from several threads");
    return app::kStartFailedStatus;
  }
  // The opener's error text is added to the log line, since a missing display is something the
  // user can act on.
  if (auto opened = gtk::open_display(); !opened) {
    util::log_line("Talvero needs a desktop session: " + opened.error());
    return app::kStartFailedStatus;
  }
  app::RunOptions options;
  // An empty socket path is passed on unchanged here; it stands for the product's own path.
  options.invoke_handler = std::move(invoke_handler);
  options.single_instance_socket = std::move(single_instance_socket);
  options.opener = std::make_unique<gtk::GioOpener>();
  options.tray = std::make_unique<gtk::AppIndicatorTray>();
  // The backend chooses the service name, so the keychain class needs no knowledge of the
  // product's entries.
  options.keychain = std::make_shared<platform::SecretServiceKeychain>(std::string(backend::kKeychainService));
  options.audio_host = std::make_shared<platform::linux_audio::PulseOrAlsaHost>();
  options.frontmost_app = std::make_shared<x11::X11FrontmostApp>();
  options.clipboard = std::make_shared<platform::linux_gtk::GtkClipboard>();
  // Keys are posted only once a kept press's grab no longer holds the keyboard.
  auto held_grab = std::make_shared<x11::HeldGrab>();
  options.key_sender = std::make_shared<platform::linux_xcb::XcbKeySender>(held_grab);
  options.paste_scout = std::make_shared<x11::X11PasteScout>();
  // Must get the same HeldGrab object as the key sender above. With one of its own, the two would
  // no longer share the state of the grab, and the sender could not tell when to post.
  options.key_source = std::make_shared<x11::X11KeySource>(held_grab);
  options.accessibility_trust = std::make_shared<x11::X11AccessibilityTrust>();
  options.screen_capture = std::make_shared<platform::linux_gdk::GdkScreenCapture>();
  options.applications = std::make_shared<platform::linux_gio::XdgApplicationCatalog>();
  return app::run(std::make_shared<gtk::GtkBackend>(), std::move(options));
}

}  // namespace talvero
