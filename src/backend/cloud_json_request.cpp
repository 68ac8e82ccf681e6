/*
 * Makes one authorized POST and reads single text members out of its answer. The token, the
 * sending and the reading follow in that order, and the first failure ends the call with its own
 * text. An error status does not count as a failed sending: it arrives as an answer, and the
 * reading step turns it into the error.
 */
#include "backend/cloud_json_request.h"

#include "backend/backend_json.h"
#include "backend/http_transport.h"
#include "backend/session_tokens.h"
#include "util/unicode.h"

namespace talvero::backend {

util::Result<util::Json> post_cloud_json(const AccountServices& services, store::StoreCells& store,
                                         SessionCells& session, std::string_view path, const util::Json& body) {
  auto token = ensure_access_token(services, store, session);
  if (!token) return util::fail(token.error());
  auto sent = send_request(services.request(HttpMethod::post, path).bearer_token(token.value()).json_body(body));
  if (!sent) return util::fail(sent.error().text());
  return read_backend_json(sent.value());
}

std::optional<std::string> answered_text(const util::Json& answer, const char* key) {
  if (!answer.is_object()) return std::nullopt;
  auto found = answer.find(key);
  // The type test must stay ahead of `get_ref`, which needs a member that is a string.
  if (found == answer.end() || !found->is_string() || util::is_blank(found->get_ref<const std::string&>())) {
    return std::nullopt;
  }
  return util::trim_white_space(found->get_ref<const std::string&>());
}

}  // namespace talvero::backend
