// The account answers: GET "/me" (the account state) and the sign-in,
// sign-up and refresh answers. The first byte picks which one; the rest is
// the JSON body. Whatever the backend sends, the store record keeps no token,
// still writes out and reads back, and the keychain holds the refresh token
// that came.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "backend/auth_state.h"
#include "backend/session_tokens.h"
#include "fuzz_check.h"
#include "platform/fake/fake_keychain.h"
#include "store/store_cells.h"

namespace {

using talvero::util::Json;

bool holds_token(const Json& object) {
  return object.is_object() && (object.contains("accessToken") || object.contains("refreshToken"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  auto answer = talvero::util::parse_json(talvero::fuzz::as_text(data + 1, size - 1));
  if (!answer) return 0;

  auto keychain = std::make_shared<talvero::platform::FakeKeychain>();
  talvero::backend::AccountServices services;
  services.keychain = keychain;
  services.clock = std::make_shared<talvero::util::ManualClock>();
  // No store path: the saves fail quietly and the record stays in memory.
  talvero::store::StoreCells store;
  talvero::backend::SessionCells session;

  static constexpr std::string_view kPaths[] = {"/auth/signin", "/auth/signup", "/auth/refresh"};
  if (data[0] % 4 == 3) {
    talvero::backend::apply_account_response(services, store, answer.value());
  } else {
    (void)talvero::backend::apply_auth_response(services, store, session, answer.value(), kPaths[data[0] % 4]);
    const Json& refresh = talvero::backend::member_or_null(
        talvero::backend::member_or_null(answer.value(), "session"), "refreshToken");
    if (refresh.is_string() && talvero::store::fits_in_record(answer.value(), 1)) {
      FUZZ_CHECK(keychain->peek("refresh-token") == refresh.get<std::string>(), "the refresh token is kept");
    }
  }

  const std::string written = talvero::store::stored_app_data_text(store.record.get());
  auto reread = talvero::store::parse_stored_app_data(written);
  FUZZ_CHECK(reread.ok(), "the record reads back");
  const auto& auth_session = reread.value().auth_session;
  if (auth_session) {
    FUZZ_CHECK(!holds_token(*auth_session), "no token in the file");
    FUZZ_CHECK(!holds_token(talvero::backend::member_or_null(*auth_session, "session")), "no token in the file");
  }
  return 0;
}
