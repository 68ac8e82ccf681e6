#pragma once
// The application's managed state: five cells, each with its own mutex, shared
// by every copy of the handle. A cell is locked only while its value is read or
// changed; no code holds two cells at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <filesystem>

#include "store/stored_app_data.h"
#include "util/cell.h"

namespace talvero::app {

// The access token lives in memory only.
struct AccessTokenCache {
  std::string token;
  std::uint64_t expires_at_ms = 0;  // Unix epoch milliseconds
};

struct AppState {
  // Starts as the default record of the default settings; the setup hook
  // installs the loaded store.
  std::shared_ptr<util::Cell<store::StoredAppData>> store;
  // None until the store is loaded; `save_store` fails with "Store is not initialized" meanwhile.
  std::shared_ptr<util::Cell<std::optional<std::filesystem::path>>> store_path;
  std::shared_ptr<util::Cell<std::optional<AccessTokenCache>>> access_token;
  std::shared_ptr<util::Cell<std::optional<std::string>>> refresh_token;
  std::shared_ptr<util::Cell<std::optional<std::string>>> remembered_password;
};

// The state `run` registers: the default record built from `default_settings`.
AppState make_initial_app_state();

}  // namespace talvero::app
