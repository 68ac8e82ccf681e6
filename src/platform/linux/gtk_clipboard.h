#pragma once
// The desktop's CLIPBOARD and PRIMARY selections through GTK. Main thread only, with GTK
// started on a display (the GTK backend does that).

#include "platform/clipboard.h"

namespace talvero::platform::linux_gtk {

class GtkClipboard final : public Clipboard {
 public:
  // Asks the selection's owner for text and waits: GTK runs a nested main
  // loop meanwhile, so queued tasks and timers may run inside this call.
  // While this process owns the selection, GTK answers from it directly.
  std::optional<std::string> read_text() override;
  // Takes the selection; the text is offered in every text form and marked
  // for a clipboard manager to keep after the process ends.
  util::Status write_text(const std::string& text) override;
  // As above for PRIMARY, which a clipboard manager does not keep.
  std::optional<std::string> read_primary_text() override;
  util::Status write_primary_text(const std::string& text) override;
};

}  // namespace talvero::platform::linux_gtk
