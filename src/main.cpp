// The process entry. The display backend is chosen here and nowhere else.

#include "app/run.h"
#include "util/log.h"

int main() {
  // Without a display backend there is no window to show and no way to quit,
  // so the start stops here; the desktop backend will start `app::run`.
  talvero::util::log_line("Talvero needs a desktop session: no display backend is built yet");
  return talvero::app::kStartFailedStatus;
}
