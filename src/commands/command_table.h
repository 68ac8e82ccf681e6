#pragma once
// The fixed table of the pages' commands: name, injected states, page
// arguments in order, and the body. A body is plugged in by replacing its
// entry's placeholder in command_table.cpp.

#include <string_view>
#include <variant>
#include <vector>

#include "commands/command_args.h"
#include "commands/command_context.h"

namespace talvero::commands {

struct InjectedStates {
  bool state = false;          // `AppState`, under the key `state`
  bool audio_manager = false;  // `AudioRecordingManager`, under the key `audioManager`
};

// Where a plain body runs. A body that can wait on another process (the
// network, the keyring) never runs on the main thread.
enum class RunsOn {
  main_thread,
  // A thread of its own; the call is answered when the body ends.
  task,
  // `AppState`'s account queue: one at a time, in the order of the calls.
  account_queue,
};

struct CommandSpec {
  std::string_view name;
  InjectedStates states;
  std::vector<ArgSpec> args;
  std::variant<CommandBody, TaskCommandBody> body;
  RunsOn runs_on = RunsOn::main_thread;
};

const std::vector<CommandSpec>& command_table();

// Exact byte match; none for any other name.
const CommandSpec* find_command(std::string_view name);

}  // namespace talvero::commands
