/*
 * Keeps secrets in a map under one mutex, with two failure texts that a test can set or clear.
 * Operations look at the general failure first, so it wins over the write failure when both are
 * set, and a failing call leaves the secrets as they were.
 */
#include "platform/fake/fake_keychain.h"

namespace talvero::platform {

util::Status FakeKeychain::set(std::string_view account, std::string_view secret) {
  std::lock_guard lock(mutex_);
  if (failure_) return util::fail(*failure_);
  if (write_failure_) return util::fail(*write_failure_);
  // A second set for an account replaces its secret.
  secrets_.insert_or_assign(std::string(account), std::string(secret));
  return {};
}

util::Result<std::string> FakeKeychain::get(std::string_view account) {
  std::lock_guard lock(mutex_);
  if (failure_) return util::fail(*failure_);
  auto found = secrets_.find(account);
  // A missing account is an error here, whereas removing one succeeds.
  if (found == secrets_.end()) return util::fail(std::string(kNoEntryText));
  return found->second;
}

util::Status FakeKeychain::remove(std::string_view account) {
  std::lock_guard lock(mutex_);
  if (failure_) return util::fail(*failure_);
  // Looked up first and erased by iterator: std::less<> lets find take a string_view, but std::map
  // accepts one for erase by key only since C++23.
  if (auto found = secrets_.find(account); found != secrets_.end()) secrets_.erase(found);
  return {};
}

void FakeKeychain::fail_with(std::optional<std::string> error_text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error_text);
}

void FakeKeychain::fail_writes_with(std::optional<std::string> error_text) {
  std::lock_guard lock(mutex_);
  write_failure_ = std::move(error_text);
}

std::optional<std::string> FakeKeychain::peek(const std::string& account) const {
  std::lock_guard lock(mutex_);
  auto found = secrets_.find(account);
  if (found == secrets_.end()) return std::nullopt;
  return found->second;
}

std::size_t FakeKeychain::size() const {
  std::lock_guard lock(mutex_);
  return secrets_.size();
}

}  // namespace talvero::platform
