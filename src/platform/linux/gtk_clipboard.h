#pragma once
// The desktop's CLIPBOARD and PRIMARY selections through GTK. Main thread only, with GTK
// started on a display (the GTK backend does that).

#include <functional>
#include <memory>

#include "platform/clipboard.h"

namespace talvero::platform::linux_gtk {

class GtkClipboard final : public Clipboard {
 public:
  GtkClipboard();
  // Asks the selection's owner for text and waits: GTK runs a nested main
  // loop meanwhile, so queued tasks and timers may run inside this call.
  // While this process owns the selection, GTK answers from it directly.
  std::optional<std::string> read_text() override;
  // Takes the selection; the text is offered in every text form. Only
  // hand_to_manager gives it to a clipboard manager.
  util::Status write_text(const std::string& text) override;
  // As above for PRIMARY, which a clipboard manager does not keep.
  std::optional<std::string> read_primary_text() override;
  util::Status write_primary_text(const std::string& text) override;
  // Hears of any application asking for a text this process offers (not of
  // the list of targets, which GTK answers itself).
  void when_handed_out(std::function<void()> handed_out) override;
  // While this process owns CLIPBOARD: gtk_clipboard_store, SAVE_TARGETS to
  // CLIPBOARD_MANAGER. The text is marked storable only here, so the store
  // GTK makes by itself when gtk_main ends finds nothing to keep: that store
  // would hand over the text of a paste whose restore is still pending, and
  // run the restore's timer in its nested loop while it waits.
  void hand_to_manager() override;

  struct HandOutWatch;

 private:
  std::shared_ptr<HandOutWatch> watch_;
};

}  // namespace talvero::platform::linux_gtk
