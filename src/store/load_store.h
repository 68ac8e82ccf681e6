#pragma once
// Loading the store at start: find or create the data folder, read
// `config.json` (or start from the default record), normalise it, take the
// tokens out of it, import the earlier version's store once, and write it back
// when that changed the file's content.

#include <filesystem>
#include <optional>
#include <string>

#include "store/stored_app_data.h"
#include "util/clock.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::store {

struct LoadedStore {
  std::filesystem::path path;  // the store file
  StoredAppData data;          // normalised, no token left in `authSession`
  // Decoded from the earlier version's store, only on the start that imports it.
  std::optional<std::string> migrated_refresh_token;
  std::optional<std::string> migrated_password;
  // Tokens that the store file itself still held in `authSession`.
  std::optional<std::string> stored_refresh_token;
  std::optional<std::string> stored_access_token;
  std::optional<std::string> stored_access_token_expires_at;  // RFC 3339, as found
};

// `data_dir` is the application-data folder as the framework resolved it (its
// error, "unknown path", is passed on). Fails with the system's error text when
// the folder cannot be created, the store file's status or bytes cannot be
// read ("stream did not contain valid UTF-8" for bytes that are not UTF-8;
// the file is then left untouched), a store file that holds no valid record
// cannot be kept aside as "config.json.corrupt-<unix ms>", or the write back
// fails. `clock` names the kept copy and dates history entries that have no
// timestamp. Called once at start, before the record reaches `AppState`.
util::Result<LoadedStore> load_store(const util::Result<std::filesystem::path>& data_dir,
                                     util::Json default_settings, const util::Clock& clock);

}  // namespace talvero::store
