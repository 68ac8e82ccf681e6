#pragma once
// The two checks of the AI cleanup service that the settings page offers.

#include "commands/command_context.h"

namespace talvero::commands {

// One cleanup request on `text` with the stored level and language:
// {success: true, result} with `model` filled in, or {success: false, error}.
CommandResult test_ai_cleanup(CommandContext& context);
// {connected, models}, with `error` when nobody is signed in.
CommandResult test_ai_connection(CommandContext& context);

}  // namespace talvero::commands
