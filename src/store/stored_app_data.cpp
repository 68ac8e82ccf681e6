#include "store/stored_app_data.h"

#include <mutex>
#include <span>
#include <utility>

#include "store/settings.h"
#include "store/store_cells.h"
#include "util/file_io.h"

namespace talvero::store {

namespace {

// Tokens live in the keychain and in memory only; the file gets a copy without them.
Json without_tokens(const Json& auth_session) {
  Json copy = auth_session;
  if (!copy.is_object()) return copy;
  copy.erase("accessToken");
  copy.erase("refreshToken");
  if (auto session = copy.find("session"); session != copy.end() && session->is_object()) {
    session->erase("accessToken");
    session->erase("refreshToken");
  }
  return copy;
}

// The record's own `transcriptionHistory` is the one stored copy of the
// history; a snapshot that came back inside the settings is written empty, so
// deleted entries cannot survive there.
Json settings_for_file(const Json& settings) {
  if (!settings.is_object() || !settings.contains("transcriptionHistory")) return settings;
  Json copy = Json::object();
  for (const auto& [key, value] : settings.items()) {
    copy[key] = key == "transcriptionHistory" ? Json::array() : value;
  }
  return copy;
}

void append_key(std::string& out, std::string_view key) {
  out += "  ";
  out += util::quote_json_string(key);
  out += ": ";
}

void append_member(std::string& out, std::string_view key, const Json& value) {
  append_key(out, key);
  util::append_pretty_json_text(out, value, 1);
  out += ",\n";
}

Json optional_value(const std::optional<Json>& value) { return value ? *value : Json(nullptr); }

}  // namespace

StoredAppData default_stored_app_data(const Json& settings) {
  StoredAppData record;
  record.settings = normalize_settings(settings);
  return record;
}

bool fits_in_record(const Json& value, int enclosing) {
  return util::nesting_within(value, util::kMaxJsonNesting - enclosing);
}

// Layout of config.json: the ten fields in declaration order at the top level,
// every nested object with its keys in byte order, two spaces per level, no
// final line break. The history's text is the one it keeps, not a copy.
StoreText store_text(const StoredAppData& record) {
  StoreText text;
  std::string& out = text.head;
  out += "{\n";
  append_member(out, "version", Json(record.version));
  append_member(out, "settings", settings_for_file(record.settings));
  append_member(out, "authSession", record.auth_session ? without_tokens(*record.auth_session) : Json(nullptr));
  append_member(out, "cachedAuthState", optional_value(record.cached_auth_state));
  append_member(out, "rememberMe", record.remember_me);
  append_member(out, "onboardingCompleted", Json(record.onboarding_completed));
  append_member(out, "hasSignedInBefore", Json(record.has_signed_in_before));
  append_key(out, "transcriptionHistory");
  text.history = record.transcription_history.file_text();
  std::string& tail = text.tail;
  tail += ",\n";
  append_member(tail, "migratedFromElectron",
                record.migrated_from_electron ? Json(*record.migrated_from_electron) : Json(nullptr));
  append_key(tail, "syncSuppressedUntilMs");
  util::append_pretty_json_text(tail, Json(record.sync_suppressed_until_ms), 1);
  tail += "\n}";
  return text;
}

std::array<std::string_view, 5> StoreText::pieces() const {
  return {head, history.pieces[0], history.pieces[1], history.pieces[2], tail};
}

std::string stored_app_data_text(const StoredAppData& record) {
  StoreText text = store_text(record);
  std::string out;
  for (std::string_view piece : text.pieces()) out += piece;
  return out;
}

namespace {

util::Status create_store_folder(const std::filesystem::path& path) {
  if (!path.has_parent_path()) return {};
  return util::create_directories(path.parent_path(), 0700);
}

std::filesystem::path temp_path_for(const std::filesystem::path& path) {
  std::filesystem::path temp_path = path;
  temp_path.replace_extension("json.tmp");
  return temp_path;
}

util::Status write_store_text(const std::filesystem::path& path, std::span<const std::string_view> pieces) {
  if (auto status = create_store_folder(path); !status) return status;
  return util::write_file_atomically(path, temp_path_for(path), pieces, 0600);
}

}  // namespace

util::Status write_store_file(const std::filesystem::path& path, const StoredAppData& record) {
  const StoreText text = store_text(record);
  return write_store_text(path, text.pieces());
}

// One save at a time, from taking the copies to the rename: two saves never
// interleave their writes of the temporary file, and the newer copy always
// lands last. A C++ mutex is never poisoned, so the "poisoned lock" answers
// cannot arise here.
util::Status save_store(StoreCells& store) {
  std::lock_guard save_lock(store.save_mutex);
  if (store.saves_ended) return util::fail("The application is ending; the change was not saved");
  std::optional<std::filesystem::path> path = store.path.get();
  if (!path) return util::fail("Store is not initialized");
  // The text is taken under the record's lock and written without it; the
  // history's bytes are shared with the record, not copied.
  const StoreText text = store.record.with([](const StoredAppData& record) { return store_text(record); });
  return write_store_text(*path, text.pieces());
}


void end_saves(StoreCells& store) {
  std::lock_guard save_lock(store.save_mutex);
  store.saves_ended = true;
}

}  // namespace talvero::store
