#pragma once
// The per-launch secret that every page request must carry.

#include <string>

#include "util/result.h"

namespace talvero::app {

// 32 bytes from the kernel's random source, as 64 lower-case hex digits.
// Fails with the system's error text when the source cannot be read.
util::Result<std::string> make_invoke_key();

}  // namespace talvero::app
