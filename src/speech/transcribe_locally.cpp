/*
 * Takes a recording from raw samples to a labelled transcript: reject empty input, bring the audio
 * to engine form, locate and check the model files, then run the job. Both public overloads share
 * one template and differ only in where the transcriber comes from. A failing step returns its
 * error at once, so a job is submitted only after its audio is prepared and its file check has
 * passed.
 */
#include "speech/transcribe_locally.h"

#include "speech/model_folders.h"
#include "speech/resample.h"
#include "store/stt_engine.h"

namespace talvero::speech {

namespace {

// `worker` gives the transcriber; it is asked only once the job is ready, so
// the process-wide worker starts with the first job that gets that far.
template <class Worker>
util::Result<TranscriptionOutcome> transcribe_with(Worker&& worker, const store::SettingValues& settings,
                                                   const util::Result<std::filesystem::path>& app_support_dir,
                                                   const LocalRecording& recording) {
  const std::string engine = settings.stt_engine();
  const std::string language = settings.language();
  // These two checks uphold the preconditions of resample_to_16k.
  if (recording.samples.empty()) return util::fail("No audio samples were captured.");
  if (recording.sample_rate == 0) return util::fail("Recording has no sample rate.");

  std::vector<float> samples = resample_to_16k(recording.samples, recording.sample_rate);
  // Padding follows resampling because the minimum counts samples at 16 kHz: one second at 48 kHz
  // becomes 16000 samples, then 20000.
  pad_to_minimum(samples);

  // Both folders are resolved whichever engine is chosen, since the job carries both; a failure
  // for either ends the call.
  auto parakeet_dir = model_dir(app_support_dir, kParakeetModelLocation);
  if (!parakeet_dir.ok()) return util::fail(parakeet_dir.error());
  auto canary_dir = model_dir(app_support_dir, kCanaryModelLocation);
  if (!canary_dir.ok()) return util::fail(canary_dir.error());

  // Any other engine value falls to Canary for the file check and the reported model id, while the
  // job still receives the setting's own string.
  const bool is_parakeet = engine == store::kParakeetEngine;
  const ModelLocation& location = is_parakeet ? kParakeetModelLocation : kCanaryModelLocation;
  if (auto complete = check_model_files(is_parakeet ? parakeet_dir.value() : canary_dir.value(),
                                        location.required_files);
      !complete.ok()) {
    return util::fail(complete.error());
  }

  // The samples are moved into the job, so `samples` must not be used afterwards.
  auto reply = worker().run(LocalTranscriptionJob{
      .reply = {},
      .engine = engine,
      .language = language,
      .samples = std::move(samples),
      .parakeet_dir = parakeet_dir.value(),
      .canary_dir = canary_dir.value(),
  });
  if (!reply.ok()) return util::fail(reply.error());
  return TranscriptionOutcome{
      .text = std::move(reply).value(),
      .model = std::string(is_parakeet ? kParakeetModelId : kCanaryModelId),
      .source = "local",
  };
}

}  // namespace

util::Result<TranscriptionOutcome> transcribe_locally(LocalTranscriber& transcriber,
                                                      const store::SettingValues& settings,
                                                      const util::Result<std::filesystem::path>& app_support_dir,
                                                      const LocalRecording& recording) {
  // The explicit reference return type matters: a deduced one would try to return the transcriber
  // by value.
  return transcribe_with([&]() -> LocalTranscriber& { return transcriber; }, settings, app_support_dir, recording);
}

util::Result<TranscriptionOutcome> transcribe_locally(const store::SettingValues& settings,
                                                      const util::Result<std::filesystem::path>& app_support_dir,
                                                      const LocalRecording& recording) {
  return transcribe_with(shared_local_transcriber, settings, app_support_dir, recording);
}

}  // namespace talvero::speech
