#pragma once
// The settings object: its defaults, the repairs every stored or handed-out
// copy goes through, and the snapshot the rest of the application reads.

#include <string>

#include "store/stored_app_data.h"
#include "util/clock.h"
#include "util/json.h"

namespace talvero::store {

using util::Json;

struct StoreCells;

// The sixteen members that `normalize_settings` supplies, with their default
// values: the one table of setting defaults.
const Json& setting_defaults();

// The seventeen defaults, `transcriptionHistory` an empty array included.
Json default_settings();

// Any value to a settings object: missing or null members get their defaults
// and the members the native side depends on are repaired. Members it does
// not know pass unchanged; a normalised object comes back as it was.
Json normalize_settings(Json value);

// The rules of `normalize_settings` for `shortcut` and `pushToTalkEnabled`
// alone (a missing or null member gets its default; an empty or retired
// shortcut becomes "Fn"), so the shortcut manager's cheap reader repairs the
// two members exactly as the whole settings do. Other members are untouched.
void normalize_shortcut_members(Json& settings);

// An array of {from, to} entries: trimmed, blank ones dropped, first of equal
// (lower-cased from, to) pairs kept, sorted by lower(from) + "::" + to.
Json normalize_dictionary(const Json& value);

// An array of trimmed, non-blank texts: first of each lower-cased form kept,
// sorted by that form.
Json normalize_prompt_words(const Json& value);

// The normalised settings with the normalised stored history under
// `transcriptionHistory`, taken under the store lock; `clock` dates history
// entries that have no timestamp.
Json read_settings(StoreCells& store, const util::Clock& clock);

// The JSON text of that snapshot, with the history's kept text in it: what a
// page reads, without copying a long history into values first.
std::string read_settings_text(StoreCells& store, const util::Clock& clock);

// The same snapshot for a record the caller already holds locked.
Json settings_with_history(const StoredAppData& record, const util::Clock& clock);

// The normalised base with every top-level member of an object patch laid
// over it, normalised again.
Json merge_settings(const Json& base, const Json& patch);

}  // namespace talvero::store
