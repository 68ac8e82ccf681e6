#pragma once
// The fourteen account commands of the pages, bound to the account code with
// the running application's account services.

#include "commands/command_context.h"

namespace talvero::commands {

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
