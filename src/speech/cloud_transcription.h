#pragma once
// Cloud transcription: one recording uploaded as a multipart form to
// POST /cloud/transcriptions, the transcript read from the answer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "backend/account_services.h"
#include "backend/api_request.h"
#include "backend/session_cells.h"
#include "store/setting_values.h"
#include "store/store_cells.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::speech {

inline constexpr std::string_view kDefaultCloudMediaType = "audio/webm";
inline constexpr std::string_view kDefaultCloudModel = "whisper-large-v3-turbo";

struct CloudTranscript {
  std::string text;   // exactly as the backend sent it
  std::string model;  // the backend's recognition model
};

// The form's parts, in order: `file` ("recording.<mp4|wav|webm>" with the
// media type as its content type), `mimeType`, `prompt` (when the vocabulary
// prompt is not empty) and `language` (when the settings' `language` is a
// text other than "auto").
backend::MultipartBody transcription_form(std::span<const std::uint8_t> audio, const std::string& media_type,
                                          const store::SettingValues& settings);

// The transcript of an answer: `text` must be a string; `model` defaults to
// "whisper-large-v3-turbo".
util::Result<CloudTranscript> read_transcription_answer(const util::Json& answer);

// Token first (nothing is sent without one), then the settings snapshot, the
// media type (default "audio/webm"; a malformed one fails before sending),
// the form and the upload. Blocks the calling thread for the request.
util::Result<CloudTranscript> transcribe_in_cloud(const backend::AccountServices& services, store::StoreCells& store,
                                                  backend::SessionCells& session, std::span<const std::uint8_t> audio,
                                                  const std::optional<std::string>& media_type);

}  // namespace talvero::speech
