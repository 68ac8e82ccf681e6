#pragma once
// On-device transcription of one finished recording with the engine chosen in
// the settings.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "speech/local_transcriber.h"
#include "store/setting_values.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::speech {

struct TranscriptionOutcome {
  std::string text;
  std::string model;   // kParakeetModelId or kCanaryModelId
  std::string source;  // "local"
};

struct LocalRecording {
  std::span<const float> samples;  // mono
  std::uint32_t sample_rate = 0;   // Hz
};

// Reads `sttEngine` and `language` from the settings snapshot, resamples to 16 kHz, pads to 1.25 s, checks the
// chosen model's files under the application-support folder, then hands the
// job to the worker and blocks until it answers. Never call it on the main
// thread.
util::Result<TranscriptionOutcome> transcribe_locally(LocalTranscriber& transcriber,
                                                      const store::SettingValues& settings,
                                                      const util::Result<std::filesystem::path>& app_support_dir,
                                                      const LocalRecording& recording);

// The same with the process-wide worker.
util::Result<TranscriptionOutcome> transcribe_locally(const store::SettingValues& settings,
                                                      const util::Result<std::filesystem::path>& app_support_dir,
                                                      const LocalRecording& recording);

}  // namespace talvero::speech
