#pragma once
// The pages' command that opens an installed application by name.

#include "commands/command_context.h"

namespace talvero::commands {

// {success: true, matchedName}, or the error text of the search or launch.
CommandResult open_application(CommandContext& context);

}  // namespace talvero::commands
