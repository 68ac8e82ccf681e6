#include "commands/account_commands.h"

#include "backend/account_commands.h"
#include "backend/app_account_services.h"

namespace talvero::commands {

using backend::make_account_services;

CommandResult login(CommandContext& context) {
  return backend::login(make_account_services(context.app), *context.state->store, *context.state->session,
                        context.args.json("data"));
}

CommandResult signup(CommandContext& context) {
  return backend::signup(make_account_services(context.app), *context.state->store, *context.state->session,
                         context.args.json("data"));
}

CommandResult logout(CommandContext& context) {
  return backend::logout(make_account_services(context.app), *context.state->store, *context.state->session);
}

CommandResult refresh_auth_state(CommandContext& context) {
  return backend::refresh_auth_state(make_account_services(context.app), *context.state->store,
                                     *context.state->session);
}

CommandResult refresh_auth_state_force(CommandContext& context) {
  return backend::refresh_auth_state_force(make_account_services(context.app), *context.state->store,
                                           *context.state->session);
}

CommandResult get_auth_state(CommandContext& context) { return backend::get_auth_state(*context.state->store); }

CommandResult request_password_reset(CommandContext& context) {
  return backend::request_password_reset(make_account_services(context.app), context.args.text("email"));
}

CommandResult update_user(CommandContext& context) {
  return backend::update_user(make_account_services(context.app), *context.state->store, *context.state->session,
                              context.args.json("data"));
}

CommandResult onboarding_complete(CommandContext& context) {
  return backend::onboarding_complete(make_account_services(context.app), *context.state->store);
}

CommandResult onboarding_get_state(CommandContext& context) {
  return backend::onboarding_get_state(*context.state->store);
}

CommandResult save_remember_me(CommandContext& context) {
  return backend::save_remember_me(make_account_services(context.app), *context.state->store, *context.state->session,
                                   context.args.json("data"));
}

CommandResult load_remember_me(CommandContext& context) {
  return backend::load_remember_me(make_account_services(context.app), *context.state->store, *context.state->session);
}

CommandResult submit_feedback(CommandContext& context) {
  return backend::submit_feedback(make_account_services(context.app), *context.state->store, *context.state->session,
                                  context.args.json("payload"));
}

CommandResult submit_support_request(CommandContext& context) {
  return backend::submit_support_request(make_account_services(context.app), *context.state->store,
                                         *context.state->session, context.args.json("payload"));
}

}  // namespace talvero::commands
