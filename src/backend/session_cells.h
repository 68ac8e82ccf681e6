#pragma once
// The session secrets held in memory, each cell with its own mutex. Made once
// and shared by pointer. Only `sign_in_count` is held while other locks are
// taken (the cells below and the store's); it is never taken under another.

#include <cstdint>
#include <future>
#include <optional>
#include <string>

#include "util/cell.h"
#include "util/result.h"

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
  // The token refresh under way, whose outcome every caller that finds the
  // access token stale meanwhile waits for instead of sending its own.
  util::Cell<std::optional<std::shared_future<util::Result<std::string>>>> token_refresh;
  // Counts the sign-ins and sign-outs. What a request made for an earlier
  // sign-in would change (a refreshed token, an account answer, going
  // offline, a sign-out for a refused token) is changed under this lock, and
  // only while the count is the one read before the request: a late answer
  // never undoes a sign-out or a newer sign-in.
  util::Cell<std::uint64_t> sign_in_count;
};

}  // namespace talvero::backend
