#include "backend/auth_sync.h"

#include "backend/account_request.h"
#include "backend/auth_state.h"
#include "backend/session_tokens.h"

namespace talvero::backend {

util::Json sync_auth_state(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                           bool force) {
  auto token = ensure_access_token(services, store, session);
  if (!token) return cached_auth_state(store);

  ApiRequest request = services.request(HttpMethod::get, force ? "/me?refresh=true" : "/me");
  request.bearer_token(token.value());
  auto answer = send_account_request(request);
  if (!answer) {
    if (is_network_error(answer.error())) mark_auth_offline(services, store);
    return cached_auth_state(store);
  }
  apply_account_response(services, store, answer.value());
  util::Json auth = cached_auth_state(store);
  emit_auth_state_changed(services, auth);
  return auth;
}

}  // namespace talvero::backend
