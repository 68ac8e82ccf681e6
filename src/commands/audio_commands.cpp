/*
 * Carries out the pages' recording and microphone commands on the shared audio manager and the
 * registered audio host. Small helpers do the work and return a result. The task commands pass
 * that result to `respond`, which settles the page's call, while the direct commands return it.
 * Starting, stopping and toggling all go by the manager's `is_recording` flag or its session
 * functions, so no recording state is kept here.
 */
#include "commands/audio_commands.h"

#include "app/apply_settings.h"
#include "managers/microphones.h"
#include "managers/recording_services.h"
#include "managers/recording_start.h"
#include "managers/recording_stop.h"
#include "shortcut/shortcut_capture.h"
#include "store/stored_app_data.h"

namespace talvero::commands {

namespace {

using managers::TriggerSource;

// Pairs a bare status with the value to give on success; on failure `value` is dropped and the
// error text is returned.
CommandResult answer(const util::Status& status, util::Json value) {
  if (!status) return util::fail(status.error());
  return value;
}

// Settles the responder exactly once, so a task body should call it a single time, with its final
// result.
void respond(framework::Responder& responder, CommandResult result) {
  if (result) {
    responder.resolve(std::move(result).value());
  } else {
    responder.reject(result.error());
  }
}

// The value of a successful stop is discarded, since the callers need only success or the error
// text.
util::Status stop(CommandContext& context) {
  auto stopped = managers::stop_recording_session(context.app, *context.audio_manager);
  if (!stopped) return util::fail(stopped.error());
  return {};
}

util::Status start(CommandContext& context, TriggerSource trigger) {
  return managers::start_recording_session(context.app, *context.audio_manager, trigger);
}

// The audio layer the application registered.
platform::AudioHost* audio_host(const CommandContext& context) {
  // The pointer is borrowed, not owned, and is null when either the services or their host is
  // absent. Callers must test it before use.
  auto services = context.app.state<managers::RecordingServices>();
  return services ? services->audio_host.get() : nullptr;
}

util::Result<std::vector<managers::MicrophoneInfo>> list(const CommandContext& context) {
  platform::AudioHost* host = audio_host(context);
  if (!host) return util::fail("Failed to enumerate microphones: no audio input is available");
  // The deadline is computed anew for each listing, so time spent earlier does not count against
  // it.
  return managers::list_input_devices(*host, platform::answer_deadline_from_now());
}

CommandResult available_microphones(CommandContext& context) {
  auto microphones = list(context);
  if (!microphones) return util::fail(microphones.error());
  util::Json array = util::Json::array();
  for (const auto& info : microphones.value()) array.push_back(managers::microphone_to_json(info));
  return array;
}

CommandResult selected_microphone(CommandContext& context) {
  // The lambda returns a copy of the name, so the device listing below runs after `with` has
  // returned and does not hold up other users of the cell.
  auto selected =
      context.audio_manager->selected_microphone.with([](const std::optional<std::string>& name) { return name; });
  // With no selection there is nothing to look up, so null is answered even if the devices could
  // not be listed.
  if (!selected) return util::Json(nullptr);
  auto microphones = list(context);
  if (!microphones) return util::fail(microphones.error());
  for (const auto& info : microphones.value()) {
    // Devices are matched by name, so of two with the same name the first listed is returned.
    if (info.name == *selected) return managers::microphone_to_json(info);
  }
  // A selected device that is not listed, for example one that was unplugged, also gives null; the
  // page cannot tell this from having no selection.
  return util::Json(nullptr);
}

CommandResult microphone_status(CommandContext& context) {
  platform::AudioHost* host = audio_host(context);
  // Here a missing host is an ordinary status for the page to show, whereas `list` treats it as an
  // error.
  if (!host)
    return util::Json{{"supported", true}, {"granted", false}, {"status", "missing"}, {"message", managers::kNoMicrophoneText}};
  return managers::microphone_permission_status(*host);
}

CommandResult toggle(CommandContext& context) {
  if (context.audio_manager->is_recording->load()) return answer(stop(context), nullptr);
  return answer(start(context, TriggerSource::Manual), nullptr);
}

CommandResult retry(CommandContext& context) {
  if (context.audio_manager->is_recording->load()) {
    auto stopped = stop(context);
    // If the stop fails, the retry ends here and no new recording is started.
    if (!stopped) return util::fail(stopped.error());
  }
  return answer(start(context, TriggerSource::Retry), util::Json{{"success", true}});
}

}  // namespace

CommandResult get_recording_state(CommandContext& context) {
  return util::Json(context.audio_manager->is_recording->load());
}

CommandResult get_audio_level(CommandContext& context) {
  return util::Json(static_cast<double>(context.audio_manager->level->load()));
}

CommandResult set_shortcut_capture_active(CommandContext& context) {
  shortcut::set_shortcut_capture(context.app, *context.audio_manager, context.args.boolean("active"));
  return util::Json{{"success", true}};
}

CommandResult log_overlay_diagnostic(CommandContext&) { return util::Json(nullptr); }

CommandResult log_overlay_level_received(CommandContext&) { return util::Json(nullptr); }

void start_recording(CommandContext context, framework::Responder responder) {
  respond(responder, answer(start(context, TriggerSource::Shortcut), nullptr));
}

CommandResult stop_recording(CommandContext& context) { return answer(stop(context), nullptr); }

void toggle_recording(CommandContext context, framework::Responder responder) {
  respond(responder, toggle(context));
}

void retry_recording(CommandContext context, framework::Responder responder) { respond(responder, retry(context)); }

void get_available_microphones(CommandContext context, framework::Responder responder) {
  respond(responder, available_microphones(context));
}

void get_selected_microphone(CommandContext context, framework::Responder responder) {
  respond(responder, selected_microphone(context));
}

CommandResult set_system_microphone_name(CommandContext& context) {
  const std::optional<std::string>& name = context.args.optional_text("name");
  // The manager comes first: if it refuses the name, the stored settings stay unchanged and
  // nothing is saved.
  auto applied = app::apply_selected_microphone(*context.audio_manager, name);
  if (!applied) return util::fail(applied.error());
  context.state->store->record.with([&](store::StoredAppData& record) {
    // Writing a member by key into an array or a text would throw, so settings that are not an
    // object are left alone; the save below still runs.
    if (record.settings.is_object())
      record.settings["selectedMicrophone"] = name ? util::Json(*name) : util::Json(nullptr);
  });
  auto saved = store::save_store(*context.state->store);
  // A failed save is reported but not rolled back: the manager and the record in memory keep the
  // new choice.
  if (!saved) return util::fail(saved.error());
  return util::Json(nullptr);
}

void get_microphone_status(CommandContext context, framework::Responder responder) {
  respond(responder, microphone_status(context));
}

}  // namespace talvero::commands
