/*
 * Stores, reads and removes secrets with libsecret's blocking calls, each finding its item by the
 * service given at construction and the account given per call. The three operations share one
 * schema and turn a GError into one of two error texts through `storage_error`. A missing entry is
 * an error for `get` but a success for `remove`.
 */
#include "platform/linux/secret_service_keychain.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <memory>

#include "util/glib_owners.h"
#include "util/unicode.h"

namespace talvero::platform {

namespace {

// Items are found by their two attributes alone, whatever schema name another
// program stored them under.
const SecretSchema* item_schema() {
  // Static because libsecret is handed a pointer to it; the entry with a null name ends the
  // attribute list.
  static const SecretSchema schema = {
      "com.talverohq.desktop.Secret",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  };
  return &schema;
}

struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// A bus that cannot be reached, a Secret Service that is not running and a
// locked collection all mean the storage cannot be accessed; anything else is
// a failure of the storage itself.
util::Error storage_error(const GError& error) {
  // Any D-Bus or I/O error counts as no access, but of libsecret's own errors only the locked one
  // does.
  bool unreachable = error.domain == G_DBUS_ERROR || error.domain == G_IO_ERROR ||
                     (error.domain == SECRET_ERROR && error.code == SECRET_ERROR_IS_LOCKED);
  std::string message = error.message != nullptr ? error.message : "";
  if (unreachable) return util::fail("Couldn't access platform secure storage: " + message);
  return util::fail("Platform secure storage failure: " + message);
}

}  // namespace

SecretServiceKeychain::SecretServiceKeychain(std::string service) : service_(std::move(service)) {}

util::Status SecretServiceKeychain::set(std::string_view account, std::string_view secret) {
  // A view need not end in NUL, and libsecret's attribute arguments are C strings, hence the copy.
  std::string account_text(account);
  std::string label = service_ + ": " + account_text;
  // The length is passed along, so a secret with NUL bytes is stored whole. The value holds its
  // own copy.
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* raw_error = nullptr;
  // An item with the same service and account is replaced, so setting twice leaves the later
  // secret. The attribute names and values are variadic and must end with a null pointer.
  secret_password_store_binary_sync(item_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
                                    nullptr, &raw_error, "service", service_.c_str(), "account",
                                    account_text.c_str(), nullptr);
  util::GErrorPtr error(raw_error);
  if (error) return storage_error(*error);
  return {};
}

util::Result<std::string> SecretServiceKeychain::get(std::string_view account) {
  std::string account_text(account);
  GError* raw_error = nullptr;
  ValuePtr value(secret_password_lookup_binary_sync(item_schema(), nullptr, &raw_error, "service",
                                                    service_.c_str(), "account", account_text.c_str(),
                                                    nullptr));
  // Takes ownership only after the call, which writes through the raw pointer; the error is then
  // freed on every return.
  util::GErrorPtr error(raw_error);
  if (error) return storage_error(*error);
  // A null value without an error means no item matched, so the error has to be checked first.
  if (!value) return util::fail(std::string(kNoEntryText));
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // Built from pointer and length, since the value may hold NUL bytes; a null pointer gives an
  // empty string.
  std::string secret(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
  // Another program may have stored arbitrary bytes under the same attributes, so the text is
  // checked before it is returned.
  if (!util::is_valid_utf8(secret)) return util::fail(std::string(kNotUtf8Text));
  return secret;
}

util::Status SecretServiceKeychain::remove(std::string_view account) {
  std::string account_text(account);
  GError* raw_error = nullptr;
  // FALSE without an error means there was nothing to remove.
  secret_password_clear_sync(item_schema(), nullptr, &raw_error, "service", service_.c_str(), "account",
                             account_text.c_str(), nullptr);
  util::GErrorPtr error(raw_error);
  if (error) return storage_error(*error);
  return {};
}

}  // namespace talvero::platform
