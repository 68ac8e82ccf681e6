#pragma once
// The system clipboard as plain text, and the primary selection (the text
// last selected, which some terminals paste). Every call runs on the main
// thread (the desktop's selections belong to the GUI toolkit); callers on
// other threads post themselves there.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace talvero::platform {

inline constexpr std::string_view kClipboardNotSupportedText =
    "The selected clipboard is not supported with the current system configuration.";

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The current text; none when the clipboard holds no text, cannot be read,
  // or there is no clipboard.
  virtual std::optional<std::string> read_text() = 0;
  // Replaces the content with `text`. Fails with kClipboardNotSupportedText
  // when there is no clipboard, else with "Unknown error while interacting
  // with the clipboard: {}".
  virtual util::Status write_text(const std::string& text) = 0;
  // The same for the primary selection.
  virtual std::optional<std::string> read_primary_text() = 0;
  virtual util::Status write_primary_text(const std::string& text) = 0;

  // Calls `handed_out` once, the next time another application is handed a
  // text this process offers on either selection: the sign that a paste
  // has taken it. A later call replaces the watcher; an empty one ends it.
  virtual void when_handed_out(std::function<void()> handed_out) = 0;
  // Hands what this process offers on the clipboard to the desktop's
  // clipboard manager, where one runs, so that it outlives the process.
  virtual void hand_to_manager() {}
};

}  // namespace talvero::platform
