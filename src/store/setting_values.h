#pragma once
// A typed view over the normalised settings values. Each getter answers the
// stored member when it has the right kind, else its default from
// `setting_defaults`, so no reader repeats the look-up and its fallback.

#include <optional>
#include <string>

#include "util/json.h"

namespace talvero::store {

struct StoreCells;

class SettingValues {
 public:
  // `values` as `normalize_settings` answers them; any other value reads as
  // the defaults wherever it does not fit.
  explicit SettingValues(util::Json values);

  const util::Json& json() const { return values_; }

  std::string shortcut() const;
  bool push_to_talk_enabled() const;
  std::string transcription_mode() const;  // "local" or "remote"
  bool cloud_backup_enabled() const;
  std::string language() const;
  // The stored language only when it is a text (normalising gives "en" for a
  // missing one but keeps a value of another kind).
  std::optional<std::string> language_text() const;
  bool launch_at_startup() const;
  // None means the system default.
  std::optional<std::string> selected_microphone() const;
  std::string stt_engine() const;  // "parakeet" or "canary"
  std::string ai_cleanup_level() const;

 private:
  util::Json values_;
};

// The normalised settings alone, for code that reads a setting: the same
// values as `read_settings` without normalising and sorting the history.
SettingValues read_setting_values(StoreCells& store);

// The two settings the shortcut manager polls.
struct ShortcutSettings {
  std::string shortcut;
  bool push_to_talk_enabled = true;

  bool operator==(const ShortcutSettings&) const = default;
};

// `shortcut` and `pushToTalkEnabled` as `read_setting_values` gives them,
// copying only those two members under the store lock: cheap enough to call
// every few milliseconds whatever the size of the dictionary or the history.
ShortcutSettings read_shortcut_settings(StoreCells& store);

}  // namespace talvero::store
