#include "app/run_events.h"

#include "app/generate_context.h"
#include "app/main_window.h"
#include "shortcut/shortcut_capture.h"

namespace talvero::app {

void on_run_event(framework::AppHandle app, const framework::RunEvent& event) {
  switch (event.kind) {
    case framework::RunEventKind::Ready:
    case framework::RunEventKind::Exit:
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
