#pragma once
// Start-up: registers the services and the shared states with the framework,
// builds the configuration on a large-stack thread, builds the application and
// runs its event loop until an exit is asked for.

#include <filesystem>
#include <memory>

#include "framework/app.h"
#include "framework/invoke.h"
#include "framework/opener.h"
#include "framework/tray.h"

namespace talvero::framework {
class Backend;
}

namespace talvero::platform {
class AccessibilityTrust;
class ApplicationCatalog;
class AudioHost;
class Clipboard;
class FrontmostAppProvider;
class KeySender;
class KeySource;
class PasteScout;
class Keychain;
class ScreenCapture;
}

namespace talvero::app {

// Exit status of a start that stops.
inline constexpr int kStartFailedStatus = 101;

struct RunOptions {
  // The desktop's URL opener, chosen with the backend; none leaves the
  // framework's stand-in, which answers errors.
  std::unique_ptr<framework::Opener> opener;
  // The desktop's tray, chosen with the backend; none leaves the framework's
  // stand-in, which answers errors (the start goes on without a tray).
  std::unique_ptr<framework::Tray> tray;
  // The single-instance socket; empty means the product's fixed path.
  std::filesystem::path single_instance_socket;
  // The setup hook; tests replace it.
  framework::SetupHook setup;
  // The pages' command handler, the command table's dispatcher, chosen by the
  // caller (start-up sits below the command table); none answers no command.
  framework::InvokeHandler invoke_handler;
  // The keychain of the sign-in secrets, chosen with the backend (the
  // desktop's Secret Service); tests hand in a fake.
  std::shared_ptr<platform::Keychain> keychain;
  // The microphone layer and the frontmost-application query, chosen with
  // the backend; none means no input device and no frontmost application.
  std::shared_ptr<platform::AudioHost> audio_host;
  std::shared_ptr<platform::FrontmostAppProvider> frontmost_app;
  // The clipboard and the key sender of text insertion, chosen with the
  // backend; none means no clipboard and no posted keys.
  std::shared_ptr<platform::Clipboard> clipboard;
  std::shared_ptr<platform::KeySender> key_sender;
  // Reads ahead, for a dictation's paste, the texts it will replace; none:
  // the paste reads them itself.
  std::shared_ptr<platform::PasteScout> paste_scout;
  // The session's keys (the hotkeys and the key listener) and the
  // accessibility trust check, chosen with the backend; none means no keys
  // are seen and the process is not trusted.
  std::shared_ptr<platform::KeySource> key_source;
  std::shared_ptr<platform::AccessibilityTrust> accessibility_trust;
  // The assistant's screen capture and installed-application catalog,
  // chosen with the backend; none means no screenshots and no applications.
  std::shared_ptr<platform::ScreenCapture> screen_capture;
  std::shared_ptr<platform::ApplicationCatalog> applications;
};

// Answers the exit code: the requested one, 0 for a second launch that handed
// over, 101 for a start that stopped (after one line on standard error).
int run(std::shared_ptr<framework::Backend> backend, RunOptions options = {});

}  // namespace talvero::app
