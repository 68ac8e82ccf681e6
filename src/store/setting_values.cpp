/*
 * Answers typed reads of the settings values: one lookup turns a missing member or a non-object
 * into null, and one kind test then picks the stored value or the fallback. The view owns its
 * values, so a getter takes no lock and sees no later change of the record. The two store readers
 * take the record's lock once, copy what they need and repair the copy, so the record itself stays
 * as it was.
 */
#include "store/setting_values.h"

#include <string_view>
#include <utility>

#include "store/settings.h"
#include "store/store_cells.h"

namespace talvero::store {

using util::Json;

namespace {

// The reference points into `object` or at the shared null, so `object` must outlive it.
const Json& member_of(const Json& object, std::string_view key) {
  static const Json kNull;
  if (!object.is_object()) return kNull;
  auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

// `key` of `object` when it is a text, else `key` of `defaults`.
std::string text_or(const Json& object, const Json& defaults, std::string_view key) {
  // `key` must be a text in `defaults`: `get` throws on the null that a missing member gives.
  const Json& value = member_of(object, key);
  return value.is_string() ? value.get<std::string>() : member_of(defaults, key).get<std::string>();
}

bool flag_or(const Json& object, const Json& defaults, std::string_view key) {
  const Json& value = member_of(object, key);
  return value.is_boolean() ? value.get<bool>() : member_of(defaults, key).get<bool>();
}

}  // namespace

SettingValues::SettingValues(Json values) : values_(std::move(values)) {}

std::string SettingValues::shortcut() const { return text_or(values_, setting_defaults(), "shortcut"); }

bool SettingValues::push_to_talk_enabled() const { return flag_or(values_, setting_defaults(), "pushToTalkEnabled"); }

std::string SettingValues::transcription_mode() const {
  return text_or(values_, setting_defaults(), "transcriptionMode");
}

bool SettingValues::cloud_backup_enabled() const { return flag_or(values_, setting_defaults(), "cloudBackupEnabled"); }

std::string SettingValues::language() const { return text_or(values_, setting_defaults(), "language"); }

std::optional<std::string> SettingValues::language_text() const {
  const Json& value = member_of(values_, "language");
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

bool SettingValues::launch_at_startup() const { return flag_or(values_, setting_defaults(), "launchAtStartup"); }

std::optional<std::string> SettingValues::selected_microphone() const {
  const Json& value = member_of(values_, "selectedMicrophone");
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

std::string SettingValues::stt_engine() const { return text_or(values_, setting_defaults(), "sttEngine"); }

// `normalize_settings` supplies a missing `aiCleanup` but does not look inside a stored one:
// `{"enabled": true}` passes, and `level` falls back to "balanced" here.
std::string SettingValues::ai_cleanup_level() const {
  return text_or(member_of(values_, "aiCleanup"), member_of(setting_defaults(), "aiCleanup"), "level");
}

SettingValues read_setting_values(StoreCells& store) {
  return SettingValues(
      store.record.with([](const StoredAppData& record) { return normalize_settings(record.settings); }));
}

ShortcutSettings read_shortcut_settings(StoreCells& store) {
  Json pair = store.record.with([](const StoredAppData& record) {
    Json copied = Json::object();
    for (const char* key : {"shortcut", "pushToTalkEnabled"}) {
      const Json& value = member_of(record.settings, key);
      // A null is left out like a missing member; the repair below supplies both defaults.
      if (!value.is_null()) copied[key] = value;
    }
    return copied;
  });
  // Repaired outside the lock by the same rules as the whole settings.
  normalize_shortcut_members(pair);
  // A value of another kind gets past that repair and is settled by the getters: 7 under
  // `shortcut` reads as "Fn".
  SettingValues values(std::move(pair));
  return ShortcutSettings{values.shortcut(), values.push_to_talk_enabled()};
}

}  // namespace talvero::store
