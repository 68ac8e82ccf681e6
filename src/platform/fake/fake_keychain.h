#pragma once
// An in-memory keychain for tests, with failures that can be switched on.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/keychain.h"

namespace talvero::platform {

class FakeKeychain : public Keychain {
 public:
  util::Status set(std::string_view account, std::string_view secret) override;
  util::Result<std::string> get(std::string_view account) override;
  util::Status remove(std::string_view account) override;

  // While set, every operation fails with this text (get reads as the error).
  void fail_with(std::optional<std::string> error_text);
  // Only writes fail (reads and removals still work).
  void fail_writes_with(std::optional<std::string> error_text);

  // Direct look at the stored secrets, without the failure switches.
  std::optional<std::string> peek(const std::string& account) const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> secrets_;
  std::optional<std::string> failure_;
  std::optional<std::string> write_failure_;
};

}  // namespace talvero::platform
