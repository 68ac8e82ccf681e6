#pragma once
// A look ahead at a coming paste, taken while the text to paste is still
// being made, off the main thread and on a display connection of its own:
// the selections' texts that the paste will replace, read from their owners,
// and a watch on the keyboard focus and on the selections' owners, so that at
// the paste it is known without asking the display whether what was read
// still holds.

#include <memory>
#include <optional>
#include <string>

namespace talvero::platform {

enum class Selection { Clipboard, Primary };

class PasteWatch {
 public:
  virtual ~PasteWatch() = default;
  // The selection's text as its owner gives it; none when it holds no text,
  // cannot be read or its owner does not answer within a bound.
  virtual std::optional<std::string> read_text(Selection selection) = 0;
  // True while the display has reported no change since the watch began:
  // the window that had the keyboard focus then still has it, and neither
  // selection got a new owner (our own writes included). The display is not
  // asked: a change it has not reported yet counts as none.
  virtual bool unchanged() = 0;
};

class PasteScout {
 public:
  virtual ~PasteScout() = default;
  // Starts a watch; none when the display cannot be watched here.
  virtual std::unique_ptr<PasteWatch> watch() = 0;
};

}  // namespace talvero::platform
