/*
 * Connects the pages' account commands to the backend functions that do the work. Most handlers go
 * through `on_account`, which hands the action the account services made from the application, the
 * shared store, the shared session and then the decoded page arguments. The others call the
 * backend directly, because their actions take fewer of these. The handlers keep no state and
 * check nothing themselves.
 */
#include "commands/account_commands.h"

#include "backend/account_actions.h"
#include "backend/app_account_services.h"

namespace talvero::commands {

namespace {

using backend::make_account_services;
using util::Json;

// Runs an account action on the running application's account services, its
// store and its session, followed by the page's arguments.
template <class... PageArgs>
CommandResult on_account(CommandContext& context,
                         Json (*action)(const backend::AccountServices&, store::StoreCells&, backend::SessionCells&,
                                        const PageArgs&...),
                         const PageArgs&... args) {
  // The action returns plain Json, which has no separate error path: whatever it reports, a
  // failure included, becomes the command's value. `PageArgs` is deduced from the action and the
  // arguments together, so the two must agree in number and type.
  return action(make_account_services(context.app), *context.state->store, *context.state->session, args...);
}

}  // namespace

// `data` is passed on with no check of its shape, so the action has to cope with any JSON kind,
// null included.
CommandResult login(CommandContext& context) { return on_account(context, backend::login, context.args.json("data")); }

CommandResult signup(CommandContext& context) {
  return on_account(context, backend::signup, context.args.json("data"));
}

CommandResult logout(CommandContext& context) { return on_account(context, backend::logout); }

CommandResult refresh_auth_state(CommandContext& context) { return on_account(context, backend::refresh_auth_state); }

CommandResult refresh_auth_state_force(CommandContext& context) {
  return on_account(context, backend::refresh_auth_state_force);
}

// Needs only the store, so no account services are made for this call.
CommandResult get_auth_state(CommandContext& context) { return backend::get_auth_state(*context.state->store); }

CommandResult request_password_reset(CommandContext& context) {
  return backend::request_password_reset(make_account_services(context.app), context.args.text("email"));
}

CommandResult update_user(CommandContext& context) {
  return on_account(context, backend::update_user, context.args.json("data"));
}

CommandResult onboarding_complete(CommandContext& context) {
  return backend::onboarding_complete(make_account_services(context.app), *context.state->store);
}

CommandResult onboarding_get_state(CommandContext& context) {
  return backend::onboarding_get_state(*context.state->store);
}

CommandResult save_remember_me(CommandContext& context) {
  return on_account(context, backend::save_remember_me, context.args.json("data"));
}

CommandResult load_remember_me(CommandContext& context) { return on_account(context, backend::load_remember_me); }

CommandResult submit_feedback(CommandContext& context) {
  return on_account(context, backend::submit_feedback, context.args.json("payload"));
}

CommandResult submit_support_request(CommandContext& context) {
  return on_account(context, backend::submit_support_request, context.args.json("payload"));
}

}  // namespace talvero::commands
