#include "platform/linux/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "util/glib_owners.h"

namespace talvero::platform::linux_gtk {

namespace {

constexpr std::string_view kUnknownErrorPrefix = "Unknown error while interacting with the clipboard: ";

::GtkClipboard* selection_of(GdkAtom selection) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  return gtk_clipboard_get_for_display(display, selection);
}

struct TargetListUnref {
  void operator()(GtkTargetList* list) const { gtk_target_list_unref(list); }
};

}  // namespace

// Who hears that an offer was handed out; shared by the clipboard and every
// offer it made (main thread only).
struct GtkClipboard::HandOutWatch {
  std::function<void()> handed_out;
};

namespace {

// The text offered to other applications; GTK owns it from a successful
// set_with_data until it calls `forget_offer`.
struct Offer {
  std::string text;
  std::shared_ptr<GtkClipboard::HandOutWatch> watch;
};

// GTK answers the list of targets itself: this runs only when another
// application asks for the text.
void hand_out_offer(::GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
  auto* offer = static_cast<Offer*>(data);
  gtk_selection_data_set_text(selection, offer->text.data(), static_cast<gint>(offer->text.size()));
  if (auto handed_out = std::exchange(offer->watch->handed_out, nullptr)) handed_out();
}

void forget_offer(::GtkClipboard*, gpointer data) { std::unique_ptr<Offer> owned(static_cast<Offer*>(data)); }

std::optional<std::string> read_selection(::GtkClipboard* clipboard) {
  if (!clipboard) return std::nullopt;
  util::GCharPtr text(gtk_clipboard_wait_for_text(clipboard));
  if (!text) return std::nullopt;
  return std::string(text.get());
}

util::Status write_selection(::GtkClipboard* clipboard, const std::string& text,
                             const std::shared_ptr<GtkClipboard::HandOutWatch>& watch) {
  if (!clipboard) return util::fail(std::string(kClipboardNotSupportedText));

  std::unique_ptr<GtkTargetList, TargetListUnref> list(gtk_target_list_new(nullptr, 0));
  gtk_target_list_add_text_targets(list.get(), 0);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list.get(), &count);

  auto offer = std::make_unique<Offer>(Offer{text, watch});
  // On success GTK owns the offer and frees it through forget_offer; on
  // failure it ignores the callbacks and the offer is still ours.
  const bool taken =
      gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), hand_out_offer, forget_offer,
                                  offer.get()) != FALSE;
  gtk_target_table_free(targets, count);
  if (!taken) {
    return util::fail(std::string(kUnknownErrorPrefix) + "gtk_clipboard_set_with_data returned false");
  }
  (void)offer.release();
  return {};
}

}  // namespace

GtkClipboard::GtkClipboard() : watch_(std::make_shared<HandOutWatch>()) {}

std::optional<std::string> GtkClipboard::read_text() { return read_selection(selection_of(GDK_SELECTION_CLIPBOARD)); }

util::Status GtkClipboard::write_text(const std::string& text) {
  return write_selection(selection_of(GDK_SELECTION_CLIPBOARD), text, watch_);
}

std::optional<std::string> GtkClipboard::read_primary_text() {
  return read_selection(selection_of(GDK_SELECTION_PRIMARY));
}

util::Status GtkClipboard::write_primary_text(const std::string& text) {
  return write_selection(selection_of(GDK_SELECTION_PRIMARY), text, watch_);
}

void GtkClipboard::when_handed_out(std::function<void()> handed_out) { watch_->handed_out = std::move(handed_out); }

void GtkClipboard::hand_to_manager() {
  // Waits (a nested main loop, bounded by GTK) until a clipboard manager has
  // taken the text, or at once when none runs.
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !gdk_selection_owner_get_for_display(display, GDK_SELECTION_CLIPBOARD)) return;
  ::GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  gtk_clipboard_store(clipboard);
}

}  // namespace talvero::platform::linux_gtk
