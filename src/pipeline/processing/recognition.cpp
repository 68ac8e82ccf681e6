/*
 * Runs one recogniser and turns to the other only when the first fails, holding on to the first
 * error so that a double failure can report both. The mode is read from the stored settings on
 * each call. Local recognition takes the raw samples, while the cloud takes WAV bytes, so encoding
 * is put off until a cloud attempt is certain. The last function condenses the resulting error
 * text into a few words for the overlay.
 */
#include "pipeline/processing/recognition.h"

#include "backend/auth_state.h"
#include "managers/wav_encoding.h"
#include "speech/cloud_transcription.h"
#include "store/setting_values.h"
#include "util/unicode.h"

namespace talvero::pipeline {

namespace {

using Outcome = util::Result<speech::TranscriptionOutcome>;

Outcome recognize_locally(const PipelineContext& context, const managers::CapturedAudio& recording) {
  const store::SettingValues settings = store::read_setting_values(*context.store);
  const speech::LocalRecording local{recording.samples, recording.sample_rate};
  // The context's transcriber is optional; without one, the overload that takes only settings,
  // folder and samples does the work.
  if (context.local_transcriber) {
    return speech::transcribe_locally(*context.local_transcriber, settings, context.app.app_data_dir(), local);
  }
  return speech::transcribe_locally(settings, context.app.app_data_dir(), local);
}

Outcome recognize_in_cloud(const PipelineContext& context, const std::vector<std::uint8_t>& wav) {
  auto transcript = speech::transcribe_in_cloud(context.account, *context.store, *context.session, wav,
                                                std::string(kUploadMediaType));
  if (!transcript) return util::fail(transcript.error());
  // The summary log compares this source with "cloud" to name the provider, so another spelling
  // would be logged as LocalModel.
  return speech::TranscriptionOutcome{
      .text = std::move(transcript.value().text), .model = std::move(transcript.value().model), .source = "cloud"};
}

}  // namespace

Outcome recognize(const PipelineContext& context, const managers::CapturedAudio& recording) {
  const bool local_first = store::read_setting_values(*context.store).transcription_mode() == "local";
  if (local_first) {
    auto local = recognize_locally(context, recording);
    if (local) return local;
    // With the cloud unavailable the local error goes back unwrapped, since no fallback was tried
    // that the text could mention.
    if (!backend::cloud_available(*context.store)) return local;
    auto wav = managers::encode_wav_bytes(recording);
    if (!wav) return util::fail(wav.error());
    auto cloud = recognize_in_cloud(context, wav.value());
    if (cloud) return cloud;
    return util::fail("Local transcription failed (" + local.error() + "); cloud fallback failed (" + cloud.error() +
                      ")");
  }
  auto wav = managers::encode_wav_bytes(recording);
  if (!wav) return util::fail(wav.error());
  auto cloud = recognize_in_cloud(context, wav.value());
  if (cloud) return cloud;
  auto local = recognize_locally(context, recording);
  if (local) return local;
  return util::fail("Cloud transcription failed (" + cloud.error() + "); local fallback failed (" + local.error() +
                    ")");
}

std::string overlay_text_for_error(std::string_view error) {
  // Lower-casing the error first lets the parts below be written in lower case and match any
  // capitalisation.
  const std::string lower = util::to_lower_full(error);
  const auto contains = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
  // Tested first, so it wins over the later texts: "Local transcription failed (no audio); ..."
  // gives "Install local model", not "No audio".
  if (contains("local model is incomplete") || contains("local transcription failed") || contains("model")) {
    return "Install local model";
  }
  if (contains("no audio")) return "No audio";
  if (contains("no speech") || contains("silence")) return "No speech detected";
  return "Transcription failed";
}

}  // namespace talvero::pipeline
