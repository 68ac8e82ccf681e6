#include "app/run_events.h"

#include "app/main_window.h"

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
  }
}

void on_second_instance(framework::AppHandle app, std::vector<std::string> /*args*/, std::string /*cwd*/) {
  (void)reveal_main_window(app);
}

}  // namespace talvero::app
