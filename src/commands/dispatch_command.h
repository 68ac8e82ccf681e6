#pragma once
// The one door from the pages to native code.

#include "framework/invoke.h"

namespace talvero::commands {

// Looks the call's name up in the command table (exact bytes). Returns false,
// leaving the call untouched, when the name is not a command; otherwise builds
// the arguments, runs the body and answers the call exactly once (a task body
// answers later) and returns true.
bool dispatch_command(framework::InvokeCall& call);

}  // namespace talvero::commands
