/*
 * Fills the account services from a running application's handle; the request time limit keeps its
 * default.
 */
#include "backend/app_account_services.h"

#include "framework/app_event_sink.h"
#include "platform/keychain.h"
#include "store/legacy_secret.h"

namespace talvero::backend {

AccountServices make_account_services(const framework::AppHandle& app) {
  AccountServices services;
  if (app) services.keychain = app.state<platform::Keychain>();
  services.clock = app.clock();
  services.emit_event = framework::app_event_sink(app);
  // Captures nothing, so the reader does not depend on the handle and gets the store path at each
  // call.
  services.legacy_refresh_token = [](const std::filesystem::path& store_path) {
    return store::read_legacy_secret(store_path, {"authSession", "refreshToken"});
  };
  return services;
}

}  // namespace talvero::backend
