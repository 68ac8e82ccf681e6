#pragma once
// The two store records the save-loop helper writes in turn, built the same
// way in the helper and in the test that checks what it left on disk. Both
// are already in the form a start reads them in (normalised, marked as
// imported), so loading either gives it back unchanged.

#include <string>
#include <vector>

#include "store/settings.h"
#include "store/stored_app_data.h"

namespace talvero::store::testing {

inline StoredAppData alternating_record(int which) {
  StoredAppData record = default_stored_app_data(default_settings());
  record.migrated_from_electron = "electron-v1";
  record.onboarding_completed = which == 1;
  record.settings["language"] = which == 0 ? "en" : "de";
  // A few hundred history entries make the file long enough (tens of KB)
  // that a kill can land inside its write.
  std::vector<Json> history;
  for (int i = 0; i < 300; ++i) {
    history.push_back(Json{{"id", "entry-" + std::to_string(which) + "-" + std::to_string(i)},
                           {"text", std::string(100, which == 0 ? 'a' : 'b')},
                           {"timestamp", 1767225600000.0 + i},
                           {"mode", "local"},
                           {"kind", "transcription"}});
  }
  record.transcription_history = history;
  return record;
}

}  // namespace talvero::store::testing
