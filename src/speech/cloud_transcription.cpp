/*
 * Sends one recording to the backend and reads the transcript from its JSON answer. The upload
 * obtains an access token, reads the settings once and checks the media type before it builds a
 * request, so a failure in these steps costs no transfer. The form builder and the answer reader
 * work only on their arguments and can be exercised without a network. Every failure comes back as
 * a plain text error.
 */
#include "speech/cloud_transcription.h"

#include "backend/backend_json.h"
#include "backend/http_transport.h"
#include "backend/session_tokens.h"
#include "speech/media_type.h"
#include "speech/vocabulary_prompt.h"
#include "store/setting_values.h"

namespace talvero::speech {

namespace {

// Case-sensitive substring tests, first match wins.
std::string_view file_extension(const std::string& media_type) {
  // Parameters after the type do no harm, since "audio/mp4;codecs=aac" still contains "mp4". Any
  // other type, such as "audio/ogg", is named webm.
  if (media_type.find("mp4") != std::string::npos) return "mp4";
  if (media_type.find("wav") != std::string::npos) return "wav";
  return "webm";
}

// The two empty fields are the file name and the content type, which only the recording's part
// carries.
backend::FormPart text_part(std::string name, std::string value) {
  return backend::FormPart{std::move(name), std::move(value), std::nullopt, std::nullopt};
}

}  // namespace

backend::MultipartBody transcription_form(std::span<const std::uint8_t> audio, const std::string& media_type,
                                          const store::SettingValues& settings) {
  backend::MultipartBody form;
  // The bytes are copied into the part, so the form stays valid after the caller's audio buffer is
  // gone.
  form.parts.push_back(backend::FormPart{
      "file",
      std::string(audio.begin(), audio.end()),
      "recording." + std::string(file_extension(media_type)),
      media_type,
  });
  form.parts.push_back(text_part("mimeType", media_type));
  if (auto prompt = build_vocabulary_prompt(settings.json())) form.parts.push_back(text_part("prompt", *prompt));
  if (auto language = settings.language_text(); language && *language != "auto") {
    form.parts.push_back(text_part("language", *language));
  }
  return form;
}

// A non-object answer, an absent `text` and a `text` of another type share one error. An empty
// string passes as a valid transcript.
util::Result<CloudTranscript> read_transcription_answer(const util::Json& answer) {
  if (!answer.is_object()) return util::fail("Transcription response did not include text");
  auto text = answer.find("text");
  if (text == answer.end() || !text->is_string()) return util::fail("Transcription response did not include text");
  auto model = answer.find("model");
  // A `model` of the wrong type, null for instance, falls back to the default instead of failing,
  // because the transcript is usable without it.
  return CloudTranscript{
      text->get<std::string>(),
      model != answer.end() && model->is_string() ? model->get<std::string>() : std::string(kDefaultCloudModel),
  };
}

util::Result<CloudTranscript> transcribe_in_cloud(const backend::AccountServices& services, store::StoreCells& store,
                                                  backend::SessionCells& session, std::span<const std::uint8_t> audio,
                                                  const std::optional<std::string>& media_type) {
  auto token = backend::ensure_access_token(services, store, session);
  if (!token.ok()) return util::fail(token.error());
  const store::SettingValues settings = store::read_setting_values(store);
  // The default replaces only an absent type; an empty string is kept and goes through the check
  // below.
  const std::string type = media_type.value_or(std::string(kDefaultCloudMediaType));
  // The type goes into a part's head: a malformed one (a line break, say)
  // must not reach the wire.
  if (!is_well_formed_media_type(type)) {
    // Wrapping the message in an HttpError gives it the same wording rules as the transport
    // failures reported below.
    return util::fail(backend::HttpError(backend::HttpErrorKind::builder, std::nullopt, "invalid media type").text());
  }

  auto request = services.request(backend::HttpMethod::post, "/cloud/transcriptions");
  request.bearer_token(token.value());
  request.multipart_body(transcription_form(audio, type, settings));
  auto response = backend::send_request(request);
  if (!response.ok()) return util::fail(response.error().text());
  auto answer = backend::read_backend_json(response.value());
  if (!answer.ok()) return util::fail(answer.error());
  return read_transcription_answer(answer.value());
}

}  // namespace talvero::speech
