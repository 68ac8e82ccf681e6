#pragma once
// Where the backend lives. Read anew for every request, so a change of the
// environment applies to the next call.

#include <string>
#include <string_view>

namespace talvero::backend {

// The production backend, used when neither variable below gives a value.
inline constexpr std::string_view kDefaultApiBaseUrl = "https://api.talvero.app";

// `API_BASE_URL`, else `TLV_API_BASE_URL`, else the default. A variable that is
// set and holds valid UTF-8 is taken unchanged, even when it is empty.
std::string api_base_url();

}  // namespace talvero::backend
