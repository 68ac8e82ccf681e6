#pragma once
// The store of the earlier desktop version: where it is looked for, how its
// secrets are read, and the one-time import of its values into our record.
// It is only ever read, never changed or deleted.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/stored_app_data.h"
#include "util/clock.h"
#include "util/json.h"

namespace talvero::store {

using util::Json;

// The value of the marker once the import has run (with or without an
// earlier store being found).
inline constexpr std::string_view kMigrationMarker = "electron-v1";

// The JSON value of the first earlier-version store file that exists, is
// UTF-8 and holds exactly one JSON value. Searched in "Talvero", "talvero-hq",
// "talvero", "com.talverohq.desktop" (each "config.json" then
// "config-dev.json") under $XDG_CONFIG_HOME (default ~/.config), where that
// version kept them on Linux. `current_store_path` is never taken. None when
// HOME is unset or nothing passes; never fails.
std::optional<Json> find_legacy_store(const std::optional<std::filesystem::path>& current_store_path);

// The earlier version's readable secret form: "plain:" + canonical padded
// Base64 of the UTF-8 secret. Any other form, or bytes that are not UTF-8,
// give none.
std::optional<std::string> decode_legacy_secret(std::string_view text);

// The secrets decoded during an import.
struct LegacySecrets {
  std::optional<std::string> refresh_token;
  std::optional<std::string> password;
};

// Lays the earlier store's settings, history, flags, cached account state and
// remember-me choice over `record` (built on `default_settings`) and decodes
// its refresh token and remembered password. Does not set the marker.
// `clock` dates history entries that have no timestamp.
LegacySecrets import_legacy_store(const Json& legacy, const Json& default_settings, StoredAppData& record,
                                  const util::Clock& clock);

}  // namespace talvero::store
