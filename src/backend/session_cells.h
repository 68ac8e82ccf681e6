#pragma once
// The session secrets held in memory, each cell with its own mutex. Made once
// and shared by pointer; no caller holds two of these locks at once.

#include <cstdint>
#include <optional>
#include <string>

#include "util/cell.h"

namespace talvero::backend {

// The access token lives in memory only.
struct AccessTokenCache {
  std::string token;
  std::uint64_t expires_at_ms = 0;  // Unix epoch milliseconds
};

struct SessionCells {
  util::Cell<std::optional<AccessTokenCache>> access_token;
  util::Cell<std::optional<std::string>> refresh_token;
  util::Cell<std::optional<std::string>> remembered_password;
};

}  // namespace talvero::backend
