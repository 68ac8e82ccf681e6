#pragma once
// Which addresses a page may have opened by the desktop's handlers.

#include <string_view>

namespace talvero::framework {

// True only for web, mail and telephone links ("http:", "https:", "mailto:",
// "tel:"; the scheme in any case). Addresses holding control characters or
// spaces are refused.
bool is_openable_url(std::string_view url);

}  // namespace talvero::framework
