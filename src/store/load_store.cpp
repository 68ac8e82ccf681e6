#include "store/load_store.h"

#include <cerrno>
#include <sys/stat.h>

#include "store/history.h"
#include "store/legacy_store.h"
#include "store/settings.h"
#include "util/file_io.h"
#include "util/unicode.h"

namespace talvero::store {

namespace {

// Only a missing file means a first start; any other status failure (a loop
// of links, a folder we may not search, ...) stops the start instead of
// replacing a store we merely could not see.
util::Result<bool> store_file_exists(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return util::fail(util::os_error_text(errno));
}

// A store file that holds no valid record is about to be replaced by the
// default record: its bytes are kept beside it first, so a hand edit gone
// wrong never costs the user's history and settings.
util::Status keep_unreadable_store(const std::filesystem::path& store_path, std::string_view bytes,
                                   const util::Clock& clock) {
  std::filesystem::path kept = store_path;
  kept += ".corrupt-" + std::to_string(util::unix_ms(clock.wall_now()));
  std::filesystem::path temp = kept;
  temp += ".tmp";
  return util::write_file_atomically(kept, temp, bytes, 0600);
}

util::Result<StoredAppData> read_store_record(const std::filesystem::path& store_path,
                                              const Json& default_settings, const util::Clock& clock) {
  auto exists = store_file_exists(store_path);
  if (!exists) return util::fail(exists.error());
  if (!exists.value()) return default_stored_app_data(default_settings);

  auto bytes = util::read_file(store_path);
  if (!bytes) return util::fail(bytes.error());
  auto parsed = parse_stored_app_data(bytes.value());
  if (parsed) return std::move(parsed).value();
  // Text that is not UTF-8 stops the start and leaves the file alone, while
  // bad JSON falls back to defaults. A text the reader took is UTF-8 already
  // (it checks every string, and outside strings only ASCII is JSON), so only
  // a refused one is checked.
  if (!util::is_valid_utf8(bytes.value())) return util::fail("stream did not contain valid UTF-8");
  if (auto kept = keep_unreadable_store(store_path, bytes.value(), clock); !kept) return util::fail(kept.error());
  return default_stored_app_data(default_settings);
}

struct TakenTokens {
  std::optional<std::string> refresh_token;
  std::optional<std::string> access_token;
  std::optional<std::string> access_token_expires_at;
  bool removed_a_key = false;
};

std::optional<std::string> text_member(const Json* object, const char* key) {
  if (object == nullptr) return std::nullopt;
  auto found = object->find(key);
  if (found == object->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

bool erase_tokens(Json& object) {
  return object.erase("accessToken") + object.erase("refreshToken") > 0;
}

// An `authSession` written by an earlier build may still hold the tokens:
// they are handed to the caller (for memory and the keychain) and removed
// from the record.
TakenTokens take_tokens(Json& auth_session) {
  TakenTokens tokens;
  Json* session = nullptr;
  if (auto found = auth_session.find("session"); found != auth_session.end() && found->is_object()) {
    session = &*found;
  }
  tokens.refresh_token = text_member(session, "refreshToken");
  if (!tokens.refresh_token) tokens.refresh_token = text_member(&auth_session, "refreshToken");
  tokens.access_token = text_member(session, "accessToken");
  if (tokens.access_token) tokens.access_token_expires_at = text_member(session, "accessTokenExpiresAt");

  tokens.removed_a_key = erase_tokens(auth_session);
  if (session != nullptr && erase_tokens(*session)) tokens.removed_a_key = true;
  return tokens;
}

}  // namespace

util::Result<LoadedStore> load_store(const util::Result<std::filesystem::path>& data_dir,
                                     util::Json default_settings, const util::Clock& clock) {
  if (!data_dir) return util::fail(data_dir.error());
  if (auto made = util::create_directories(data_dir.value(), 0700); !made) return util::fail(made.error());

  LoadedStore loaded;
  loaded.path = data_dir.value() / "config.json";

  auto read = read_store_record(loaded.path, default_settings, clock);
  if (!read) return util::fail(read.error());
  StoredAppData record = std::move(read).value();

  record.settings = merge_settings(default_settings, record.settings);
  record.transcription_history.normalize(clock);

  bool must_write = false;
  if (record.auth_session && record.auth_session->is_object()) {
    TakenTokens tokens = take_tokens(*record.auth_session);
    loaded.stored_refresh_token = std::move(tokens.refresh_token);
    loaded.stored_access_token = std::move(tokens.access_token);
    loaded.stored_access_token_expires_at = std::move(tokens.access_token_expires_at);
    must_write = tokens.removed_a_key;
  }

  if (record.migrated_from_electron != kMigrationMarker) {
    if (auto legacy = find_legacy_store(loaded.path)) {
      LegacySecrets secrets = import_legacy_store(*legacy, default_settings, record, clock);
      loaded.migrated_refresh_token = std::move(secrets.refresh_token);
      loaded.migrated_password = std::move(secrets.password);
    }
    record.migrated_from_electron = std::string(kMigrationMarker);
    must_write = true;
  }

  if (must_write) {
    // On failure nothing read here survives: `loaded` and its secrets are dropped.
    if (auto written = write_store_file(loaded.path, record); !written) return util::fail(written.error());
  }
  loaded.data = std::move(record);
  return loaded;
}

}  // namespace talvero::store
