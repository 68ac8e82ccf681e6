// Cloud transcription against the fake backend: the form that goes out and
// how the answer is read. Error texts reach the pages, so they are compared whole.

#include "speech/cloud_transcription.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "backend/session_cells.h"
#include "backend/session_tokens.h"
#include "platform/fake/fake_keychain.h"
#include "speech/media_type.h"
#include "speech/vocabulary_prompt.h"
#include "store/settings.h"
#include "store/store_cells.h"
#include "support/fake_backend/fake_backend.h"

namespace talvero::speech {
namespace {

using testing::FakeAnswer;
using testing::FakeBackend;
using testing::RecordedPart;
using util::Json;

// Holds a zero byte, a byte outside ASCII and a line end, so audio that is treated as text or
// split at line ends on its way would not arrive the same.
const std::vector<std::uint8_t> kAudio{0x52, 0x49, 0x00, 0xff, 0x0d, 0x0a};

class CloudTranscriptionTest : public ::testing::Test {
 protected:
  // The backend address is taken from the environment, so it must be set before the first
  // transcription.
  void SetUp() override {
    setenv("API_BASE_URL", backend.base_url().c_str(), 1);
    services.keychain = std::make_shared<platform::FakeKeychain>();
  }
  // The variable belongs to the whole process; left set, it would send later tests to a fake
  // backend that no longer exists.
  void TearDown() override { unsetenv("API_BASE_URL"); }

  // Without this the session holds no token, and transcribe() fails before anything is sent.
  void sign_in() { backend::set_access_token(session, "access-1", 4102444800000); }
  void set_settings(const Json& patch) {
    store_cells.record.with(
        [&](store::StoredAppData& record) { record.settings = store::merge_settings(record.settings, patch); });
  }
  // With no type given, the upload goes out as audio/webm.
  util::Result<CloudTranscript> transcribe(std::optional<std::string> type = std::nullopt) {
    return transcribe_in_cloud(services, store_cells, session, kAudio, type);
  }
  // Needs at least one recorded request, since back() on an empty list is undefined. Tests check
  // the count first.
  testing::RecordedRequest last_request() const { return backend.requests().back(); }

  FakeBackend backend;
  store::StoreCells store_cells;
  backend::SessionCells session;
  backend::AccountServices services;
};

// Keeps the order of the parts, so one comparison covers missing, extra and misplaced parts.
std::vector<std::string> part_names(const backend::MultipartBody& form) {
  std::vector<std::string> names;
  for (const auto& part : form.parts) names.push_back(part.name);
  return names;
}

// Answers the first part with that name, or null. The pointer leads into the request, which must
// outlive it.
const RecordedPart* find_part(const testing::RecordedRequest& request, const std::string& name) {
  for (const auto& part : request.parts) {
    if (part.name == name) return &part;
  }
  return nullptr;
}

TEST(TranscriptionForm, FileNameFollowsTheMediaTypeAndPartsKeepTheirOrder) {
  const Json settings{{"language", "de"}, {"promptWords", Json::array({"Talvero"})}};
  struct Case {
    std::string media_type;
    std::string filename;
  };
  // Parameters do not matter for the file name: "video/mp4;codecs=avc1" gives recording.mp4. Case
  // does, so "AUDIO/WAV" falls back to recording.webm, as the unlisted audio/ogg does. The type
  // itself is sent on unchanged, both as the file's content type and as the mimeType part.
  for (const auto& c : {Case{"audio/webm", "recording.webm"}, Case{"audio/wav", "recording.wav"},
                        Case{"video/mp4;codecs=avc1", "recording.mp4"}, Case{"AUDIO/WAV", "recording.webm"},
                        Case{"audio/ogg", "recording.webm"}}) {
    auto form = transcription_form(kAudio, c.media_type, store::SettingValues(settings));
    ASSERT_EQ(part_names(form), (std::vector<std::string>{"file", "mimeType", "prompt", "language"})) << c.media_type;
    EXPECT_EQ(form.parts[0].filename, c.filename);
    EXPECT_EQ(form.parts[0].content_type, c.media_type);
    EXPECT_EQ(form.parts[1].data, c.media_type);
    EXPECT_EQ(form.parts[2].data, "Vocabulary: Talvero.");
    EXPECT_EQ(form.parts[3].data, "de");
  }
}

TEST(TranscriptionForm, NoPromptWhenEmptyAndNoLanguageForAuto) {
  // "auto", null and a number all leave the language part out, and settings without prompt words
  // leave out the prompt.
  for (const Json& language : {Json("auto"), Json(nullptr), Json(3)}) {
    auto form = transcription_form(kAudio, "audio/webm", store::SettingValues(Json{{"language", language}}));
    EXPECT_EQ(part_names(form), (std::vector<std::string>{"file", "mimeType"})) << language;
  }
}

TEST_F(CloudTranscriptionTest, UploadsTheFormWithTheBearerToken) {
  sign_in();
  set_settings(Json{{"language", "de"}});
  backend.answer("POST", "/cloud/transcriptions", FakeAnswer(200, R"({"text":"  hallo welt ","model":"m-1"})"));

  auto result = transcribe();
  ASSERT_TRUE(result.ok()) << result.error();
  // The spaces around the text survive: the answer is handed on untrimmed.
  EXPECT_EQ(result.value().text, "  hallo welt ");
  EXPECT_EQ(result.value().model, "m-1");

  ASSERT_EQ(backend.requests().size(), 1u);
  auto request = last_request();
  EXPECT_EQ(request.path, "/cloud/transcriptions");
  EXPECT_EQ(request.header("Authorization"), "Bearer access-1");
  // Only the beginning is compared, because the boundary that follows is not set by the test.
  EXPECT_TRUE(request.header("Content-Type").value_or("").starts_with("multipart/form-data; boundary="));
  ASSERT_EQ(request.parts.size(), 4u);
  // A missing part is reported by name and replaced by an empty one, so the checks below fail with
  // a message and do not follow a null pointer.
  auto part = [&](const std::string& name) {
    auto* found = find_part(request, name);
    EXPECT_NE(found, nullptr) << name;
    return found != nullptr ? *found : RecordedPart{};
  };
  EXPECT_EQ(part("file").filename, "recording.webm");
  EXPECT_EQ(part("file").content_type, "audio/webm");
  EXPECT_EQ(part("file").content, std::string(kAudio.begin(), kAudio.end()));
  EXPECT_EQ(part("mimeType").content, "audio/webm");
  // The test stores no prompt words, yet the prompt part is there, since settings read from the
  // store bring their own defaults. The expected text is therefore built from those same settings.
  EXPECT_EQ(part("prompt").content, build_vocabulary_prompt(store::read_settings(store_cells, util::ManualClock())));
  EXPECT_EQ(part("language").content, "de");
}

TEST_F(CloudTranscriptionTest, AnswerReading) {
  sign_in();
  struct Case {
    FakeAnswer answer;
    std::string expected;  // "text|model", or the error text
  };
  // An empty text is a valid answer, and a model that is not a string is replaced by the default
  // name. A null text, or a body that is not an object, is an error. For a failed request the
  // status and the backend's own message are joined.
  const Case cases[] = {
      {FakeAnswer(200, R"({"text":"","model":5})"), "|whisper-large-v3-turbo"},
      {FakeAnswer(200, R"({"text":null,"model":"m"})"), "Transcription response did not include text"},
      {FakeAnswer(200, R"(["text"])"), "Transcription response did not include text"},
      {FakeAnswer(500, R"({"error":"engine down"})"), "Backend returned 500 Internal Server Error: engine down"},
  };
  for (const auto& c : cases) {
    backend.answer("POST", "/cloud/transcriptions", c.answer);
    auto result = transcribe("audio/wav");
    // Success and failure share one string: "|whisper-large-v3-turbo" is an empty text followed by
    // the model name.
    std::string seen = result.ok() ? result.value().text + "|" + result.value().model : result.error();
    EXPECT_EQ(seen, c.expected) << c.answer.body;
  }
}

// The missing session is found before the upload, so the backend records no request at all.
TEST_F(CloudTranscriptionTest, SignedOutSendsNothing) {
  auto result = transcribe();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), backend::kNoSessionText);
  EXPECT_TRUE(backend.requests().empty());
}

// A media type from a page must not inject lines into the part's head.
TEST_F(CloudTranscriptionTest, MalformedMediaTypeIsRefusedBeforeSending) {
  // Signed in first, so that the refusal can only come from the media type and not from a missing
  // session.
  sign_in();
  // In turn: two kinds of line break, no slash, nothing after the slash, and a parameter without a
  // value.
  for (const char* type : {"audio/webm\r\nX-Evil: 1", "audio/webm\nX: y", "webm", "audio/", "audio/webm; codecs"}) {
    auto result = transcribe(type);
    ASSERT_FALSE(result.ok()) << type;
    EXPECT_EQ(result.error(), "builder error");
  }
  EXPECT_TRUE(backend.requests().empty());
}

TEST(MediaType, BrowserTypesWithParametersAreWellFormed) {
  // The counterpart to the refused types: parameters may follow the semicolon with or without a
  // space, and a value may be quoted.
  for (const char* type : {"audio/webm", "video/mp4;codecs=avc1", "audio/webm; codecs=\"opus\"", "audio/x-wav"}) {
    EXPECT_TRUE(is_well_formed_media_type(type)) << type;
  }
}

}  // namespace
}  // namespace talvero::speech
