#pragma once
// The store record (`config.json`): everything kept across restarts apart from
// the keychain entries and the downloaded models.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/history.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::store {

using util::Json;

struct StoreCells;

// Written in this field order, always all ten keys.
struct StoredAppData {
  std::uint32_t version = 1;
  Json settings = Json::object();
  std::optional<Json> auth_session;       // "authSession"; null in the file = none
  std::optional<Json> cached_auth_state;  // "cachedAuthState"
  Json remember_me = Json{{"email", nullptr}, {"enabled", false}};  // "rememberMe"
  bool onboarding_completed = false;
  bool has_signed_in_before = false;
  History transcription_history;
  std::optional<std::string> migrated_from_electron;
  std::uint64_t sync_suppressed_until_ms = 0;

  bool operator==(const StoredAppData&) const = default;
};

// The default record for `settings` (normalised).
StoredAppData default_stored_app_data(const Json& settings);

// Strict reader of the file's bytes (object or array form). Like every JSON
// reader here it refuses nesting deeper than util::kMaxJsonNesting.
util::Result<StoredAppData> parse_stored_app_data(std::string_view bytes);

// True when `value`, put inside `enclosing` arrays and objects of the file
// (1 for a field of the record, 2 for a member of one), keeps the file within
// the reader's nesting limit. Code that puts outside JSON into the record
// checks this first, so that no save ever writes a file the next start
// cannot read.
bool fits_in_record(const Json& value, int enclosing);

// The file text: field order on the top level, sorted keys inside, tokens
// stripped from `authSession`.
std::string stored_app_data_text(const StoredAppData& record);

// The same text in pieces: the fields before the history, the history's own
// kept text, the fields after it.
struct StoreText {
  std::string head;
  History::FileText history;
  std::string tail;
  std::array<std::string_view, 5> pieces() const;
};
StoreText store_text(const StoredAppData& record);

// Atomic write through "<name>.json.tmp" and a rename.
util::Status write_store_file(const std::filesystem::path& path, const StoredAppData& record);

// Writes the current record to the current store path; on success the new
// file is on disk (see util::write_file_atomically).
util::Status save_store(StoreCells& store);

// Waits for a save in progress to finish and refuses every later one: called
// when the application ends, so that the process never ends in the middle of
// a save (leaving its temporary file behind).
void end_saves(StoreCells& store);

}  // namespace talvero::store
