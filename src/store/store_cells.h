#pragma once
// The store's shared cells: the record and the path it is saved to, each
// with its own mutex, and the lock that keeps saves one at a time. Made once
// and shared by pointer; no caller holds two of its locks at once.

#include <filesystem>
#include <mutex>
#include <optional>

#include "store/stored_app_data.h"
#include "util/cell.h"
#include "util/change_notifier.h"

namespace talvero::store {

struct StoreCells {
  // Starts as the default record of the default settings; start-up installs
  // the loaded store.
  StoreCells();

  util::Cell<StoredAppData> record;
  // None until the store is loaded; `save_store` fails with "Store is not initialized" meanwhile.
  util::Cell<std::optional<std::filesystem::path>> path;
  // Held by `save_store` from taking the copies to the rename.
  std::mutex save_mutex;
  // Set by `end_saves`; guarded by `save_mutex`.
  bool saves_ended = false;
  // Told after each write that can change the settings' values (load, update,
  // reset), so that readers of a setting wait for it instead of polling.
  util::ChangeNotifier settings_changed;
};

}  // namespace talvero::store
