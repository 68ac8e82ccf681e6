#include "commands/account_commands.h"

#include "backend/account_commands.h"
#include "backend/app_event_sink.h"
#include "platform/keychain.h"
#include "store/legacy_secret.h"

namespace talvero::commands {

backend::AccountServices account_services(const framework::AppHandle& app) {
  backend::AccountServices services;
  if (app) services.keychain = app.state<platform::Keychain>();
  services.clock = app.clock();
  services.emit_event = backend::app_event_sink(app);
  services.legacy_refresh_token = [](const std::filesystem::path& store_path) {
    return store::read_legacy_secret(store_path, {"authSession", "refreshToken"});
  };
  return services;
}

CommandResult login(CommandContext& context) {
  return backend::login(account_services(context.app), *context.state, context.args.json("data"));
}

CommandResult signup(CommandContext& context) {
  return backend::signup(account_services(context.app), *context.state, context.args.json("data"));
}

CommandResult logout(CommandContext& context) {
  return backend::logout(account_services(context.app), *context.state);
}

CommandResult refresh_auth_state(CommandContext& context) {
  return backend::refresh_auth_state(account_services(context.app), *context.state);
}

CommandResult refresh_auth_state_force(CommandContext& context) {
  return backend::refresh_auth_state_force(account_services(context.app), *context.state);
}

CommandResult get_auth_state(CommandContext& context) { return backend::get_auth_state(*context.state); }

CommandResult request_password_reset(CommandContext& context) {
  return backend::request_password_reset(account_services(context.app), context.args.text("email"));
}

CommandResult update_user(CommandContext& context) {
  return backend::update_user(account_services(context.app), *context.state, context.args.json("data"));
}

CommandResult onboarding_complete(CommandContext& context) {
  return backend::onboarding_complete(account_services(context.app), *context.state);
}

CommandResult onboarding_get_state(CommandContext& context) {
  return backend::onboarding_get_state(*context.state);
}

CommandResult save_remember_me(CommandContext& context) {
  return backend::save_remember_me(account_services(context.app), *context.state, context.args.json("data"));
}

CommandResult load_remember_me(CommandContext& context) {
  return backend::load_remember_me(account_services(context.app), *context.state);
}

CommandResult submit_feedback(CommandContext& context) {
  return backend::submit_feedback(account_services(context.app), *context.state, context.args.json("payload"));
}

CommandResult submit_support_request(CommandContext& context) {
  return backend::submit_support_request(account_services(context.app), *context.state,
                                         context.args.json("payload"));
}

}  // namespace talvero::commands
