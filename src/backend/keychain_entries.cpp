/*
 * Passes secrets to and from the keychain that the services carry, if there is one. Without it,
 * writing and deleting fail with a fixed text, while reading gives none, so `load_refresh_token`
 * goes on to its other sources instead of stopping with an error.
 */
#include "backend/keychain_entries.h"

namespace talvero::backend {

namespace {
constexpr std::string_view kNoKeychain = "Couldn't access platform secure storage: no keychain is available";
}

util::Status keychain_set(const AccountServices& services, std::string_view entry, std::string_view secret) {
  if (!services.keychain) return util::fail(std::string(kNoKeychain));
  return services.keychain->set(entry, secret);
}

std::optional<std::string> keychain_get(const AccountServices& services, std::string_view entry) {
  if (!services.keychain) return std::nullopt;
  auto secret = services.keychain->get(entry);
  if (!secret) return std::nullopt;
  return std::move(secret).value();
}

util::Status keychain_delete(const AccountServices& services, std::string_view entry) {
  if (!services.keychain) return util::fail(std::string(kNoKeychain));
  return services.keychain->remove(entry);
}

}  // namespace talvero::backend
