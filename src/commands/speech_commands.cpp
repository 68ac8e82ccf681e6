/*
 * Serves the pages' speech commands by passing the data folder, store, session and arguments from
 * the command context to the speech module. A download answers through its responder once it has
 * ended, while the other commands return their answer directly. A download and its cancel command
 * meet in the model's atomic flag: the first hands it to the download code, the second sets it.
 */
#include "commands/speech_commands.h"

#include <exception>

#include "backend/app_account_services.h"
#include "framework/app_event_sink.h"
#include "speech/cloud_transcription.h"
#include "speech/download_cancel.h"
#include "speech/model_download.h"
#include "speech/model_files.h"
#include "speech/model_host.h"
#include "util/guard.h"

namespace talvero::commands {

namespace {

// Runs on the calling thread until the download ends, so the borrowed context must live that long;
// both callers hold theirs by value.
void download(const speech::ModelDescriptor& model, const CommandContext& context, framework::Responder responder) {
  std::atomic<bool>& cancel = speech::download_cancel_flag(model);
  // A cancel leaves the flag at true, so without this the next download of the same model would
  // start with it already set.
  cancel.store(false);
  auto answer = util::guarded("model download", [&] {
    return speech::download_model(model, speech::kModelHostUrl, context.app.app_data_dir(), cancel,
                                  framework::app_event_sink(context.app));
  });
  // A failure caught by the guard also resolves the responder, as {success: false, error}, so the
  // page reads one shape of answer.
  responder.resolve(answer ? std::move(answer).value() : util::Json{{"success", false}, {"error", answer.error()}});
}

}  // namespace

CommandResult transcribe_audio(CommandContext& context) {
  auto transcript = speech::transcribe_in_cloud(backend::make_account_services(context.app), *context.state->store,
                                                *context.state->session, context.args.bytes("audioBytes"),
                                                context.args.optional_text("mimeType"));
  if (!transcript.ok()) return util::fail(transcript.error());
  return util::Json(std::move(transcript).value().text);
}

CommandResult check_parakeet_model(CommandContext& context) {
  return speech::model_status(context.app.app_data_dir(), speech::PARAKEET_MODEL);
}

CommandResult check_canary_model(CommandContext& context) {
  return speech::model_status(context.app.app_data_dir(), speech::CANARY_MODEL);
}

void download_parakeet_model(CommandContext context, framework::Responder responder) {
  download(speech::PARAKEET_MODEL, context, std::move(responder));
}

void download_canary_model(CommandContext context, framework::Responder responder) {
  download(speech::CANARY_MODEL, context, std::move(responder));
}

CommandResult cancel_parakeet_download(CommandContext&) {
  // Sets the flag and returns without waiting; the download's own responder still delivers its
  // answer.
  speech::download_cancel_flag(speech::PARAKEET_MODEL).store(true);
  return util::Json(nullptr);
}

CommandResult cancel_canary_download(CommandContext&) {
  speech::download_cancel_flag(speech::CANARY_MODEL).store(true);
  return util::Json(nullptr);
}

CommandResult delete_parakeet_model(CommandContext& context) {
  return speech::delete_model_files(context.app.app_data_dir(), speech::PARAKEET_MODEL);
}

CommandResult delete_canary_model(CommandContext& context) {
  return speech::delete_model_files(context.app.app_data_dir(), speech::CANARY_MODEL);
}

}  // namespace talvero::commands
