// The keychain: the fake's semantics, and the Secret Service implementation
// with no service reachable and (when the test runs inside a private session
// bus with a keyring daemon) a real round trip.

#include <gtest/gtest.h>

#include <cstdlib>

#include "backend/keychain_entries.h"
#include "platform/fake/fake_keychain.h"
#include "platform/linux/secret_service_keychain.h"
#include "support/scoped_env.h"

namespace talvero::platform {
namespace {

using talvero::testing::ScopedEnv;

// The contract both implementations keep.
void check_round_trip(Keychain& keychain) {
  // Clears what an earlier run may have left in a real keyring, and shows that removing a missing
  // entry succeeds.
  ASSERT_TRUE(keychain.remove("refresh-token").ok());
  EXPECT_EQ(keychain.get("refresh-token").error(), "No matching entry found in secure storage");
  ASSERT_TRUE(keychain.set("refresh-token", "first").ok());
  // A second set replaces the value rather than adding another entry.
  ASSERT_TRUE(keychain.set("refresh-token", "second").ok());
  EXPECT_EQ(keychain.get("refresh-token").value(), "second");
  ASSERT_TRUE(keychain.set("remember-password", "").ok());
  // An empty password is a stored value, distinct from a missing entry, for which get returns an
  // error.
  EXPECT_EQ(keychain.get("remember-password").value(), "");
  ASSERT_TRUE(keychain.set("remember-password", "pässwörd ✓").ok());
  EXPECT_EQ(keychain.get("remember-password").value(), "pässwörd ✓");
  // Writing one entry must leave the other alone.
  EXPECT_EQ(keychain.get("refresh-token").value(), "second");
  EXPECT_TRUE(keychain.remove("refresh-token").ok());
  EXPECT_TRUE(keychain.remove("refresh-token").ok());
  EXPECT_FALSE(keychain.get("refresh-token").ok());
  EXPECT_TRUE(keychain.remove("remember-password").ok());
}

TEST(FakeKeychain, KeepsTheContract) {
  FakeKeychain keychain;
  check_round_trip(keychain);
}

TEST(KeychainEntries, ReadErrorsAreNoneAndMissingDeletesSucceed) {
  auto keychain = std::make_shared<FakeKeychain>();
  backend::AccountServices services;
  services.keychain = keychain;
  EXPECT_EQ(backend::keychain_get(services, backend::kRefreshTokenEntry), std::nullopt);
  EXPECT_TRUE(backend::keychain_delete(services, backend::kRefreshTokenEntry).ok());
  ASSERT_TRUE(backend::keychain_set(services, backend::kRefreshTokenEntry, "t").ok());
  // The entry still holds t, so nullopt here comes from the failing read and not from absence.
  // keychain_get gives both the same answer, and a caller can't tell them apart.
  keychain->fail_with("Platform secure storage failure: broken");
  EXPECT_EQ(backend::keychain_get(services, backend::kRefreshTokenEntry), std::nullopt);
}

bool secret_service_mode(const char* mode) {
  const char* value = std::getenv("TLV_TEST_SECRET_SERVICE");
  // The null test has to come first: a string_view must not be built from the null pointer getenv
  // returns for an unset variable.
  return value != nullptr && std::string_view(value) == mode;
}

void expect_access_error(SecretServiceKeychain& keychain) {
  // Set, get and remove each have to fail with this prefix; what follows it is left open, so one
  // helper serves both the missing bus and the missing service.
  const std::string prefix = "Couldn't access platform secure storage: ";
  auto set = keychain.set("refresh-token", "t");
  ASSERT_FALSE(set.ok());
  EXPECT_TRUE(set.error().starts_with(prefix)) << set.error();
  auto get = keychain.get("refresh-token");
  ASSERT_FALSE(get.ok());
  EXPECT_TRUE(get.error().starts_with(prefix)) << get.error();
  auto removed = keychain.remove("refresh-token");
  ASSERT_FALSE(removed.ok());
  EXPECT_TRUE(removed.error().starts_with(prefix)) << removed.error();
}

TEST(SecretServiceKeychain, NoSessionBusIsAnAccessError) {
  if (std::getenv("TLV_TEST_SECRET_SERVICE") != nullptr) GTEST_SKIP() << "runs outside the private sessions";
  // The socket path doesn't exist, so connecting fails whatever bus the desktop runs.
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/talvero-test-bus");
  ScopedEnv display("DISPLAY", "");
  SecretServiceKeychain keychain("Talvero");
  expect_access_error(keychain);
}

// The next two run only inside the private sessions of with_secret_service.sh.
TEST(SecretServiceKeychain, BusWithoutSecretServiceIsAnAccessError) {
  if (!secret_service_mode("absent")) GTEST_SKIP() << "needs a session bus without Secret Service";
  SecretServiceKeychain keychain("Talvero");
  expect_access_error(keychain);
}

TEST(SecretServiceKeychain, RoundTripOnARealSecretService) {
  if (!secret_service_mode("running")) GTEST_SKIP() << "needs a private Secret Service";
  SecretServiceKeychain keychain("Talvero");
  // A failed ASSERT in the helper returns only from the helper, so the lines below still run after
  // a broken round trip.
  check_round_trip(keychain);
  // A second keychain object (a restart) reads what the first wrote.
  ASSERT_TRUE(keychain.set("refresh-token", "kept").ok());
  EXPECT_EQ(SecretServiceKeychain("Talvero").get("refresh-token").value(), "kept");
  // The name given to the constructor is part of the lookup, so another name does not find
  // Talvero's entry.
  EXPECT_FALSE(SecretServiceKeychain("Other").get("refresh-token").ok());
  EXPECT_TRUE(keychain.remove("refresh-token").ok());
}

}  // namespace
}  // namespace talvero::platform
