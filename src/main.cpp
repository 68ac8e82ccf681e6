// The process entry. The display backend is chosen in `run_desktop` and
// nowhere else.

#include "commands/dispatch_command.h"
#include "desktop_main.h"

int main() { return talvero::run_desktop(talvero::commands::dispatch_command); }
