/*
 * Builds a starting state whose store cell holds the default data made from the default settings.
 * The path, token and password cells are created without a value, to be filled later.
 */
#include "app/app_state.h"

#include "store/settings.h"

namespace talvero::app {

AppState make_initial_app_state() {
  AppState state;
  state.store = std::make_shared<util::Cell<store::StoredAppData>>(store::default_stored_app_data(store::default_settings()));
  state.store_path = std::make_shared<util::Cell<std::optional<std::filesystem::path>>>();
  state.access_token = std::make_shared<util::Cell<std::optional<AccessTokenCache>>>();
  state.refresh_token = std::make_shared<util::Cell<std::optional<std::string>>>();
  state.remembered_password = std::make_shared<util::Cell<std::optional<std::string>>>();
  return state;
}

}  // namespace talvero::app
