#pragma once
// Status codes as the error texts show them.

#include <string>

namespace talvero::backend {

// "401 Unauthorized"; a code without a standard reason phrase gives
// "599 <unknown status code>".
std::string status_text(int code);

}  // namespace talvero::backend
