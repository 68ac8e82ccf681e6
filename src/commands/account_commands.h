#pragma once
// The fourteen account commands of the pages, wired to the account code with
// the running application's keychain, event sink and earlier-version store.

#include "backend/account_services.h"
#include "commands/command_context.h"
#include "framework/app_handle.h"

namespace talvero::commands {

// The account services of a running application, made afresh for each call:
// the managed keychain (none when it is not managed), events to every page,
// the application's clock, and the earlier version's refresh token.
backend::AccountServices account_services(const framework::AppHandle& app);

CommandResult login(CommandContext& context);
CommandResult signup(CommandContext& context);
CommandResult logout(CommandContext& context);
CommandResult refresh_auth_state(CommandContext& context);
CommandResult refresh_auth_state_force(CommandContext& context);
CommandResult get_auth_state(CommandContext& context);
CommandResult request_password_reset(CommandContext& context);
CommandResult update_user(CommandContext& context);
CommandResult onboarding_complete(CommandContext& context);
CommandResult onboarding_get_state(CommandContext& context);
CommandResult save_remember_me(CommandContext& context);
CommandResult load_remember_me(CommandContext& context);
CommandResult submit_feedback(CommandContext& context);
CommandResult submit_support_request(CommandContext& context);

}  // namespace talvero::commands
