#pragma once
// Which addresses a page may have opened by the desktop's handlers.

#include <string_view>

#include "util/result.h"

namespace talvero::framework {

// True only for web, mail and telephone links ("http:", "https:", "mailto:",
// "tel:"; the scheme in any case). Addresses holding control characters or
// spaces are refused.
bool is_openable_url(std::string_view url);

// Success for an openable address; otherwise the opener's refusal:
// Refused to open "<url>": only http, https, mailto and tel addresses are opened
util::Status check_openable_url(std::string_view url);

}  // namespace talvero::framework
