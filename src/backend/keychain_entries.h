#pragma once
// The two secrets that outlive a restart, kept in the keychain under the
// service "Talvero".

#include <optional>
#include <string>
#include <string_view>

#include "backend/account_services.h"
#include "util/result.h"

namespace talvero::backend {

inline constexpr std::string_view kKeychainService = "Talvero";
inline constexpr std::string_view kRefreshTokenEntry = "refresh-token";
inline constexpr std::string_view kRememberPasswordEntry = "remember-password";

util::Status keychain_set(const AccountServices& services, std::string_view entry, std::string_view secret);
// Every error, a missing entry included, reads as none.
std::optional<std::string> keychain_get(const AccountServices& services, std::string_view entry);
// A missing entry counts as deleted.
util::Status keychain_delete(const AccountServices& services, std::string_view entry);

}  // namespace talvero::backend
