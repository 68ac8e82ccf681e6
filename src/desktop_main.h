#pragma once
// The product's start on the Linux desktop: Xlib made thread-safe, the
// display opened, the Linux services and the GTK backend chosen, then `run`.

#include <filesystem>

#include "framework/invoke.h"

namespace talvero {

// Answers the process's exit code. `invoke_handler` is the command table's
// dispatcher; the start-up benchmark wraps it to see when a page is answered,
// and gives a single-instance socket of its own (empty: the product's path).
int run_desktop(framework::InvokeHandler invoke_handler, std::filesystem::path single_instance_socket = {});

}  // namespace talvero
