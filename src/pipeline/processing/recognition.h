#pragma once
// Turning a finished recording into text: local or cloud recognition first,
// as the settings say, with the other as the fallback.

#include <string>
#include <string_view>

#include "managers/captured_audio.h"
#include "pipeline/pipeline_context.h"
#include "speech/transcribe_locally.h"
#include "util/result.h"

namespace talvero::pipeline {

inline constexpr std::string_view kUploadMediaType = "audio/wav";

// Local first when `transcriptionMode` is "local" (the cloud is tried only
// while cloud features are available), else cloud first. When both fail the
// error names both failures.
util::Result<speech::TranscriptionOutcome> recognize(const PipelineContext& context,
                                                     const managers::CapturedAudio& recording);

// The overlay's short text for a recognition error: "Install local model",
// "No audio", "No speech detected" or "Transcription failed".
std::string overlay_text_for_error(std::string_view error);

}  // namespace talvero::pipeline
