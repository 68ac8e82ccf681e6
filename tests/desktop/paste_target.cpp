// A window of another process for the paste test: a text field that takes
// the keyboard focus. It owns the clipboard with the text given as its first
// argument; a second argument "instance,Class" sets its WM_CLASS. It reports
// on standard output, one line each:
//   "focus"             the window has the keyboard focus
//   "text:<text>"       the field's text changed
//   "key:press:<code>:<modifiers>", "key:release:<code>:<modifiers>"
//                       a key reached the window: its X keycode, and
//                       "control", "shift", both joined by "+", or "none"
//   "clipboard:<text>"  the clipboard's text, asked for with the input line
//                       "clipboard" ("clipboard-none:" when it holds none)
// It ends when its standard input closes.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void report(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer) {
  report("focus");
  return FALSE;
}

gboolean on_map(GtkWidget* window, GdkEvent*, gpointer) {
  // No window manager under Xvfb: ask for the focus once the window is viewable.
  gtk_window_present(GTK_WINDOW(window));
  return FALSE;
}

int key_delay_ms = 0;

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer) {
  if (event->type == GDK_KEY_PRESS && key_delay_ms > 0) g_usleep(static_cast<gulong>(key_delay_ms) * 1000);
  std::string modifiers;
  if (event->state & GDK_CONTROL_MASK) modifiers = "control";
  if (event->state & GDK_SHIFT_MASK) modifiers += modifiers.empty() ? "shift" : "+shift";
  report(std::string(event->type == GDK_KEY_PRESS ? "key:press:" : "key:release:") +
         std::to_string(event->hardware_keycode) + ":" + (modifiers.empty() ? "none" : modifiers));
  return FALSE;
}

void on_changed(GtkEditable* field, gpointer) { report(std::string("text:") + gtk_entry_get_text(GTK_ENTRY(field))); }

void on_clipboard_text(GtkClipboard*, const gchar* text, gpointer) {
  report(text ? std::string("clipboard:") + text : std::string("clipboard-none:"));
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* line = nullptr;
  gsize length = 0;
  GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
    gtk_main_quit();
    return FALSE;
  }
  if (line && g_str_has_prefix(line, "clipboard")) {
    gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_clipboard_text, nullptr);
  }
  g_free(line);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && g_str_has_prefix(argv[1], "--key-delay=")) {
    key_delay_ms = std::atoi(argv[1] + std::strlen("--key-delay="));
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  if (argc == 3) {
    const std::string wm_class = argv[2];
    const auto comma = wm_class.find(',');
    if (comma == std::string::npos) return 2;
    g_set_prgname(wm_class.substr(0, comma).c_str());
    gdk_set_program_class(wm_class.substr(comma + 1).c_str());
  }
  gtk_init(&argc, &argv);
  if (argc != 2 && argc != 3) return 2;
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), argv[1], -1);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "paste target");
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 80);
  GtkWidget* field = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(window), field);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
  g_signal_connect(field, "changed", G_CALLBACK(on_changed), nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), nullptr);
  g_signal_connect(window, "key-release-event", G_CALLBACK(on_key), nullptr);

  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, nullptr);
  g_io_channel_unref(input);

  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
