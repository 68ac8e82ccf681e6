// The process entry. The display backend is chosen in `run_desktop` and
// nowhere else.

#include <cstdio>
#include <cstdlib>

#include "commands/dispatch_command.h"
#include "desktop_main.h"

int main() {
  const int code = talvero::run_desktop(talvero::commands::dispatch_command);
  // The application has been torn down by now, but its detached threads (the
  // key listener, the shortcut manager, the refresh thread) may still be
  // letting go of their X connections and buffers. Returning would run the
  // libraries' finalisers underneath them and corrupt the heap, so the
  // process ends here without them.
  std::fflush(nullptr);
  std::_Exit(code);
}
