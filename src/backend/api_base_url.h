#pragma once
// Where the backend lives. Read anew for every request, so a change of the
// environment applies to the next call.

#include <string>
#include <string_view>

namespace talvero::backend {

// The production backend, used when neither variable below gives a value.
inline constexpr std::string_view kDefaultApiBaseUrl = "https://api.talvero.app";

// `API_BASE_URL`, else `TLV_API_BASE_URL`, else the default. A variable that is
// set is taken unchanged, even when it is empty or holds bytes that are not
// UTF-8: such an address is unusable and the request fails with its error,
// never goes to the default backend (which would get the user's password or
// refresh token, meant for the address the user chose).
std::string api_base_url();

}  // namespace talvero::backend
