#pragma once
// The gate every page request passes before it is handled: the invoke key, the
// page's origin and the frame it came from.

#include <string>
#include <string_view>

#include "framework/backend.h"
#include "util/result.h"

namespace talvero::framework {

inline constexpr std::string_view kWrongKeyText = "Refused: the invoke key is missing or wrong";
inline constexpr std::string_view kForeignOriginText =
    "Refused: commands are accepted only from the application's own pages";
inline constexpr std::string_view kSubFrameText =
    "Refused: commands are accepted only from the top frame of a page";

// "scheme://host[:port]" of an absolute address, the scheme in lower case;
// empty when the address has no "scheme://" part.
std::string page_origin(std::string_view uri);

// True for pages served from our embedded table (under kPageOrigin).
bool is_local_page(std::string_view uri);

// Key, origin and top frame, in this order; the first failure is the answer.
util::Status check_page_request(const PageRequest& request, std::string_view invoke_key);

}  // namespace talvero::framework
