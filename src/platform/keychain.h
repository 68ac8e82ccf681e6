#pragma once
// The user's secret storage: small texts kept under a service name and an
// account name. The service is fixed when the keychain is made; callers name
// only the account.

#include <string>
#include <string_view>

#include "util/result.h"

namespace talvero::platform {

inline constexpr std::string_view kNoEntryText = "No matching entry found in secure storage";
inline constexpr std::string_view kNotUtf8Text = "Data is not UTF-8 encoded";

class Keychain {
 public:
  virtual ~Keychain() = default;

  // Replaces any earlier secret of the account.
  virtual util::Status set(std::string_view account, std::string_view secret) = 0;
  // The secret; kNoEntryText when the account has none.
  virtual util::Result<std::string> get(std::string_view account) = 0;
  // A missing entry counts as removed.
  virtual util::Status remove(std::string_view account) = 0;
};

}  // namespace talvero::platform
