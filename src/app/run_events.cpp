#include "app/run_events.h"

#include "app/generate_context.h"
#include "app/main_window.h"
#include "pipeline/insertion/text_insertion.h"
#include "shortcut/shortcut_capture.h"

namespace talvero::app {

void on_run_event(framework::AppHandle app, const framework::RunEvent& event) {
  switch (event.kind) {
    case framework::RunEventKind::Ready:
      break;
    case framework::RunEventKind::Exit:
      // Whatever road led here (the tray, quit_app, a signal), the user's
      // clipboard text comes back before the process lets go of it.
      if (auto clipboard = app.state<platform::Clipboard>()) {
        if (auto restore = app.state<pipeline::PasteRestore>()) pipeline::restore_before_exit(*clipboard, *restore);
      }
      break;
    case framework::RunEventKind::Reopen:
      // Nobody to report a failure to.
      (void)reveal_main_window(app);
      break;
    case framework::RunEventKind::PageLeft:
      // Only the main window's pages record shortcuts.
      if (event.window_label == kMainWindowLabel) shortcut::end_shortcut_capture_of_gone_page(app);
      break;
  }
}

void on_second_instance(framework::AppHandle app, std::vector<std::string> /*args*/, std::string /*cwd*/) {
  (void)reveal_main_window(app);
}

}  // namespace talvero::app
