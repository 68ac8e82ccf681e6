#include "commands/dispatch_command.h"

#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "app/state_lookup.h"
#include "commands/command_table.h"
#include "util/guard.h"

namespace talvero::commands {

namespace {

util::Error state_not_managed(std::string_view field, std::string_view command) {
  return util::fail("state not managed for field `" + std::string(field) + "` on command `" +
                    std::string(command) + "`. You must call `.manage()` before using this command");
}

// Builds the body's arguments in their order and stops at the first failure.
util::Result<CommandContext> build_context(const CommandSpec& spec, const framework::InvokeCall& call) {
  CommandContext context;
  context.command = spec.name;
  context.app = call.app;
  context.window_label = call.window_label;
  if (spec.states.state) {
    context.state = app::get_app_state(call.app);
    if (!context.state) return state_not_managed("state", spec.name);
  }
  if (spec.states.audio_manager) {
    context.audio_manager = app::get_audio_manager(call.app);
    if (!context.audio_manager) return state_not_managed("audioManager", spec.name);
  }
  for (const auto& arg : spec.args) {
    auto value = decode_page_arg(spec.name, call.payload, arg);
    if (!value) {
      return util::fail("invalid args `" + std::string(arg.key) + "` for command `" +
                        std::string(spec.name) + "`: " + value.error());
    }
    context.args.add(arg.key, std::move(value).value());
  }
  return context;
}

// Runs a task body off the main thread; it owns the responder and answers when
// it ends. A fault inside it must not end the process: the responder it held
// is dropped on the way out, which rejects the call.
void start_task(TaskCommandBody body, CommandContext context, framework::Responder responder) {
  std::thread([body, context = std::move(context), responder = std::move(responder)]() mutable {
    std::string tag = "command " + std::string(context.command);
    (void)util::guarded(tag, [&] { body(std::move(context), std::move(responder)); });
  }).detach();
}

void answer(framework::Responder& responder, CommandResult result) {
  if (result) {
    responder.resolve(std::move(result).value());
  } else {
    responder.reject(result.error());
  }
}

// Runs a plain body off the main thread, where its entry says, and answers its
// result. A fault in it answers the call with its text, as the loop's guard
// does for a body on the main thread.
void run_off_main(const CommandSpec& spec, CommandContext context, framework::Responder responder) {
  CommandBody body = std::get<CommandBody>(spec.body);
  // Every command of the queue takes `state`, which owns the queue.
  std::shared_ptr<util::SerialWorker> queue = context.state ? context.state->account_commands : nullptr;
  auto job = [body, context = std::move(context),
              responder = std::make_shared<framework::Responder>(std::move(responder))]() mutable {
    answer(*responder, util::guarded("command " + std::string(context.command), [&] { return body(context); }));
  };
  if (spec.runs_on == RunsOn::task) {
    // A thread that cannot be started drops the job, whose responder then rejects the call.
    util::start_detached("command " + std::string(spec.name), std::move(job));
  } else if (queue) {
    (void)queue->submit(std::move(job));
  }
}

}  // namespace

bool dispatch_command(framework::InvokeCall& call) {
  const CommandSpec* spec = find_command(call.name);
  if (spec == nullptr) return false;

  auto context = build_context(*spec, call);
  if (!context) {
    call.responder.reject(context.error());
    return true;
  }
  if (const auto* task = std::get_if<TaskCommandBody>(&spec->body)) {
    start_task(*task, std::move(context).value(), std::move(call.responder));
    return true;
  }
  if (spec->runs_on != RunsOn::main_thread) {
    run_off_main(*spec, std::move(context).value(), std::move(call.responder));
    return true;
  }
  answer(call.responder, std::get<CommandBody>(spec->body)(context.value()));
  return true;
}

}  // namespace talvero::commands
