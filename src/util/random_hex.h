#pragma once
// Secrets and tokens from the kernel's random source.

#include <cstddef>
#include <string>

#include "util/result.h"

namespace talvero::util {

// `bytes` random bytes as 2 * `bytes` lower-case hex digits. Fails with the
// system's error text when the source cannot be read.
Result<std::string> random_hex(std::size_t bytes);

}  // namespace talvero::util
