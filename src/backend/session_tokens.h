#pragma once
// The two session tokens: the short-lived access token (memory only) and the
// refresh token (memory and keychain). Neither ever reaches the store file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "backend/session_cells.h"
#include "store/store_cells.h"
#include "backend/account_services.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::backend {

using util::Json;

// A cached access token is used while it has more than this left.
inline constexpr std::uint64_t kAccessTokenMarginMs = 30000;
// The lifetime assumed when an answer gives no readable expiry.
inline constexpr std::uint64_t kDefaultAccessTokenLifetimeMs = 900000;

inline constexpr std::string_view kNoSessionText = "No active session found.";
inline constexpr std::string_view kNoAccessTokenText = "Backend refresh did not return an access token.";

// Memory cells.
void set_access_token(SessionCells& session, std::string token, std::uint64_t expires_at_ms);
std::optional<std::string> session_refresh_token(SessionCells& session);
void set_refresh_token(SessionCells& session, std::optional<std::string> token);
std::optional<std::string> remembered_password(SessionCells& session);
void set_remembered_password(SessionCells& session, std::optional<std::string> password);

// The sign-in that a request about to be made is made for.
std::uint64_t current_sign_in(SessionCells& session);

// Runs `change` only while the sign-in is still `seen`, under the lock of the
// count; answers whether it ran.
template <class Change>
bool while_signed_in_as(SessionCells& session, std::uint64_t seen, Change&& change) {
  return session.sign_in_count.with([&](const std::uint64_t& count) {
    if (count != seen) return false;
    std::forward<Change>(change)();
    return true;
  });
}

// Runs `change` as a new sign-in: whatever requests made until now would
// change is dropped from here on.
template <class Change>
auto as_new_sign_in(SessionCells& session, Change&& change) {
  return session.sign_in_count.with([&](std::uint64_t& count) {
    ++count;
    return std::forward<Change>(change)();
  });
}

// A bearer token valid for more than 30 s, refreshed through POST
// "/auth/refresh" when needed. One refresh at a time: callers that need a
// token while one is under way share its outcome. A refresh that cannot reach the backend marks
// the account offline and keeps the tokens; one rejected with 400, 401 or 403
// signs out locally and deletes the stored refresh token; any other failure
// keeps everything as it was. Each failure answers the error text.
util::Result<std::string> ensure_access_token(const AccountServices& services, store::StoreCells& store,
                                              SessionCells& session);

// Applies a sign-in, sign-up or refresh answer: tokens to memory (the refresh
// token also to the keychain, whose failure fails the call), the answer
// without its tokens and the derived account state to the store, saved, then
// `auth-state-changed`. `path` is the request path that gave the answer.
util::Result<Json> apply_auth_response(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                                       const Json& answer, std::string_view path);

// The keychain entry, else the stored answer, else (while signed in) the
// earlier version's store. A hit goes to memory and the keychain.
std::optional<std::string> load_refresh_token(const AccountServices& services, store::StoreCells& store,
                                              SessionCells& session);

// Local sign-out, as a new sign-in: the stored answer removed, the signed-out
// state cached, the memory tokens dropped, saved. Sends nothing and leaves the
// keychain alone.
void clear_session(store::StoreCells& store, SessionCells& session);

}  // namespace talvero::backend
