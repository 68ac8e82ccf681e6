#pragma once
// The keychain on the freedesktop Secret Service (GNOME Keyring, KWallet)
// through libsecret. Items carry two attributes, `service` and `account`.
// Where no Secret Service is reachable every operation fails; nothing falls
// back to a plain file.

#include <string>

#include "platform/keychain.h"

namespace talvero::platform {

class SecretServiceKeychain : public Keychain {
 public:
  explicit SecretServiceKeychain(std::string service);

  util::Status set(std::string_view account, std::string_view secret) override;
  util::Result<std::string> get(std::string_view account) override;
  util::Status remove(std::string_view account) override;

 private:
  std::string service_;
};

}  // namespace talvero::platform
