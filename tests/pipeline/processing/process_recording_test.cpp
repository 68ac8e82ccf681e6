/*
 * Runs whole jobs through process_recording() and compares what they leave behind: page events,
 * summary lines, requests, clipboard, keys and history. The table gives each row a new harness,
 * lets the row arrange its settings and answers, runs one job and then checks complete lists, so
 * an extra event fails a row just as a missing one does. Separate tests cover what the table has
 * no column for: a repeated recording id, the moment the history is written, the texts read ahead
 * for the paste, and the body of the cleanup request.
 */
#include "pipeline/processing/process_recording.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "pipeline/pipeline_fixture.h"
#include "support/disk_order.h"
#include "support/wait_for.h"
#include "util/file_io.h"

namespace talvero::pipeline {
namespace {

using talvero::testing::FakeAnswer;
using testing::PipelineHarness;
using util::Json;

// Expected events have the form that events() returns: the name, a space and the payload as JSON
// text. An event without data therefore ends in null.
const std::string kStarted = "transcription-started null";
const std::string kTranscribing = "show-overlay \"transcribing\"";
const std::string kProcessing = "show-overlay \"processing\"";
const std::string kHide = "hide-overlay null";
const std::string kInserted = "text-inserted null";
const std::string kCleanupStarted = "ai-cleanup-started null";
// The payload keys are in alphabetical order, as the JSON text has them, so a new key has to go in
// at its sorted place.
const std::string kSilentEmpty =
    R"(transcription-empty {"message":"No speech was detected. Try speaking closer to the microphone and confirm )"
    R"(the correct input is selected.","microphoneName":"Desk Mic","reason":"no-speech-detected","sampleRate":16000})";
// Shares its reason with the event above but has another message: this one follows a recognition
// that returned blank text, the other a recording that was stopped before recognition.
const std::string kEmptyTranscript =
    R"(transcription-empty {"message":"No speech detected. Please try again.","microphoneName":"Desk Mic",)"
    R"("reason":"no-speech-detected","sampleRate":16000})";
// The summary names this model for runs on the device. The scripted engine returns only text, so
// the name does not come from it.
const std::string kParakeet = "parakeet-tdt-0.6b-v3-int8";

// Uses the same to_json_text() as events(), so key order and escaping agree: a newline in the text
// appears as a backslash and an n in the expected line too.
std::string json_event(const std::string& name, const Json& payload) { return name + " " + util::to_json_text(payload); }
std::string overlay_error(const std::string& text) { return json_event("overlay-error", Json{{"message", text}}); }
std::string completed(const std::string& text) { return json_event("transcription-completed", Json(text)); }
std::string processing_error(const std::string& text) { return json_event("processing-error", Json(text)); }
std::string copied(const std::string& message) {
  return json_event("text-copied-to-clipboard", Json{{"message", message}});
}

// The expected summary in log order. `cleanup` has one line, or two when the fallback notice
// follows the model. Nothing is escaped here, so a caller passes a newline already written as a
// backslash and an n.
std::vector<std::string> summary(const std::string& provider, const std::string& model,
                                 std::vector<std::string> cleanup, const std::string& original,
                                 const std::string& final_label, const std::string& final_text) {
  const std::string p = "[transcription-summary] ";
  std::vector<std::string> lines{p + "Provider: " + provider, p + "Transcription model: " + model};
  for (auto& line : cleanup) lines.push_back(p + line);
  lines.push_back(p + "Original transcription: " + original);
  lines.push_back(p + final_label + ": " + final_text);
  return lines;
}

std::vector<std::string> summary_lines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    // rfind() with position 0 tests for a prefix, so other output on stderr is left out, even a
    // line that has the tag further in.
    if (line.rfind("[transcription-summary]", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// The payload of the `transcription-completed` event, or null.
Json completed_text(const std::vector<std::string>& events) {
  // The space at the end keeps longer event names from matching and makes the rest of the line
  // exactly the payload.
  const std::string prefix = "transcription-completed ";
  for (const auto& e : events) {
    if (e.rfind(prefix, 0) == 0) return util::parse_json(e.substr(prefix.size())).value_or(Json());
  }
  return Json();
}

// The summary has to report the `model` given here, so a row can use a name of its own, such as
// "w2", to show that its answer was the one used.
FakeAnswer cloud_text(const std::string& text, const std::string& model = "whisper-large-v3-turbo") {
  return FakeAnswer(200, util::to_json_text(Json{{"text", text}, {"model", model}}));
}

const FakeAnswer kServerError(500, R"({"error":"down"})");
// The text that the pipeline makes of the answer above: the status, its phrase and the body's
// "error" value. The two change together.
const std::string kServerErrorText = "Backend returned 500 Internal Server Error: down";
// The card that enter_follow_up(true) stores. In follow-up rows it is sent when transcribing
// starts and again when the run ends without a result.
const std::string kCard =
    R"(assistant-answer {"answer":"a","prompt":"q","resetHistory":false,"transcription":null})";
const std::string kEmptyFooter = "assistant-footer-state null";
const std::string kFooterTranscribing = "assistant-footer-state \"transcribing\"";
// The errors stand in the order of the attempts, cloud first. The row that starts locally has them
// the other way round and spells its message out.
const std::string kBothFailed =
    "Cloud transcription failed (" + kServerErrorText + "); local fallback failed (inference error: boom)";
const std::string kPasteFailed = "Failed to insert text, text is copied to clipboard.";

// A fault below the pipeline: the key sender throws instead of answering.
class ThrowingKeySender final : public platform::KeySender {
 public:
  // Answers normally, so that the run gets as far as open(). The fault then comes after the text
  // was completed and put on the clipboard.
  platform::PasteStyle focused_style() override { return platform::PasteStyle::Standard; }
  util::Result<std::unique_ptr<platform::KeyEvents>> open() override { throw std::runtime_error("keys blew up"); }
};

// The modifier is held around the click and let go afterwards. A paste that fails on opening
// leaves only the first of these.
const std::vector<std::string> kPasteKeys{"open", "press Modifier", "click V", "release Modifier"};

// One row of the table. The defaults describe a run that inserts nothing: the clipboard keeps the
// text the test put there, and no key is posted.
struct Case {
  std::string name;
  // Called before context() copies the pointers, so a row can also swap the key sender.
  std::function<void(PipelineHarness&)> arrange;
  std::vector<std::string> events;
  // Also decides the history check: an empty list means that no entry may exist, a filled one that
  // there is exactly one.
  std::vector<std::string> summary;
  std::vector<std::string> requests;  // "METHOD /path", in order
  std::optional<std::string> clipboard = "before";
  std::vector<std::string> keys = {};  // what the key sender was asked
  std::string trigger = "shortcut";
  float amplitude = 0.1f;
  // When unset, the entry must not have the key at all; a null value would fail the row as well.
  std::optional<std::string> original_text = std::nullopt;  // kept in the history item
};

// Sets only which engine goes first. When it fails, the cloud is asked next, unless the app is
// offline.
void local_mode(PipelineHarness& h) { h.set_setting("/transcriptionMode", "local"); }
// The cloud goes first and the engine on the device is the fallback. The stored value is "remote",
// not "cloud".
void cloud_mode(PipelineHarness& h) { h.set_setting("/transcriptionMode", "remote"); }
// The transcript is 26 bytes, above the 15 that cleanup asks for, and has to stay equal to `raw`
// in cases(). The answer to the cleanup request is left to each caller.
void cleanup_on(PipelineHarness& h) {
  cloud_mode(h);
  h.set_setting("/aiCleanup/enabled", true);
  h.backend.answer("POST", "/cloud/transcriptions", cloud_text("um so this is the raw text"));
}

const std::string kUpload = "POST /cloud/transcriptions";
const std::string kCleanup = "POST /cloud/cleanup";
const std::string kBackup = "POST /cloud/transcription-history";

// In rows that paste, the clipboard text ends in one added space, while the completed event and
// the history do not have it. The manual rows copy the text without that space.
std::vector<Case> cases() {
  const std::string raw = "um so this is the raw text";
  return {
      {.name = "silence gate",
       .arrange = cloud_mode,
       .events = {kStarted, kTranscribing, overlay_error("No speech detected"), kSilentEmpty},
       .summary = {},
       .requests = {},
       .amplitude = 0.0f},
      {.name = "local only",
       .arrange =
           [](PipelineHarness& h) {
             local_mode(h);
             // The spaces around the engine's text are trimmed before anything else sees it; the
             // one at the end of the expected clipboard is added for the paste.
             h.engine->answer(" hello from the device ");
           },
       .events = {kStarted, kTranscribing, completed("hello from the device"), kInserted, kHide},
       .summary = summary("LocalModel", kParakeet, {"Cleanup: skipped"}, "hello from the device", "Final text",
                          "hello from the device"),
       .requests = {},
       .clipboard = "hello from the device ",
       .keys = kPasteKeys},
      {.name = "cloud only",
       .arrange =
           [](PipelineHarness& h) {
             cloud_mode(h);
             h.backend.answer("POST", "/cloud/transcriptions", cloud_text(" Hello world. "));
           },
       .events = {kStarted, kTranscribing, completed("Hello world."), kInserted, kHide},
       .summary = summary("CloudModel", "whisper-large-v3-turbo", {"Cleanup: skipped"}, "Hello world.", "Final text",
                          "Hello world."),
       .requests = {kUpload},
       .clipboard = "Hello world. ",
       .keys = kPasteKeys},
      {.name = "local fails, cloud takes over",
       .arrange =
           [](PipelineHarness& h) {
             local_mode(h);
             // The engine fails while running, with its model in place. A fallback that works
             // hides this from the page: the events are those of a normal run, and only the
             // summary names the other provider.
             h.engine->fail("boom");
             h.backend.answer("POST", "/cloud/transcriptions", cloud_text("from the cloud", "w2"));
           },
       .events = {kStarted, kTranscribing, completed("from the cloud"), kInserted, kHide},
       .summary = summary("CloudModel", "w2", {"Cleanup: skipped"}, "from the cloud", "Final text", "from the cloud"),
       .requests = {kUpload},
       .clipboard = "from the cloud ",
       .keys = kPasteKeys},
      {.name = "cloud fails, local takes over",
       .arrange =
           [](PipelineHarness& h) {
             cloud_mode(h);
             // The failed upload still counts in `requests`, although the text comes from the
             // device.
             h.backend.answer("POST", "/cloud/transcriptions", kServerError);
             h.engine->answer("from the device");
           },
       .events = {kStarted, kTranscribing, completed("from the device"), kInserted, kHide},
       .summary = summary("LocalModel", kParakeet, {"Cleanup: skipped"}, "from the device", "Final text",
                          "from the device"),
       .requests = {kUpload},
       .clipboard = "from the device ",
       .keys = kPasteKeys},
      {.name = "both fail, cloud first",
       .arrange =
           [](PipelineHarness& h) {
             cloud_mode(h);
             h.backend.answer("POST", "/cloud/transcriptions", kServerError);
             // With both attempts failed, the page gets the joined message and the overlay only a
             // short text. The join begins with "Cloud transcription failed" and does not mention
             // a model, so the general text is chosen.
             h.engine->fail("boom");
           },
       .events = {kStarted, kTranscribing, overlay_error("Transcription failed"), processing_error(kBothFailed)},
       .summary = {},
       .requests = {kUpload}},
      {.name = "both fail, local first: the model is missing",
       .arrange =
           [](PipelineHarness& h) {
             local_mode(h);
             // The scripted engine would succeed with its default reply, so the error comes from
             // the check of the files, which lists what is missing. The overlay then asks for the
             // model, not for another try.
             h.remove_local_model();
             h.backend.answer("POST", "/cloud/transcriptions", kServerError);
           },
       .events = {kStarted, kTranscribing, overlay_error("Install local model"),
                  processing_error("Local transcription failed (Local model is incomplete. Missing: "
                                   "encoder-model.int8.onnx, decoder_joint-model.int8.onnx, nemo128.onnx, vocab.txt); "
                                   "cloud fallback failed (" +
                                   kServerErrorText + ")")},
       .summary = {},
       .requests = {kUpload}},
      {.name = "local fails while offline: the cloud is not asked",
       .arrange =
           [](PipelineHarness& h) {
             local_mode(h);
             // With only one attempt there is no joined message, so the engine's error is reported
             // bare. The wording "Local transcription failed" would have turned the overlay text
             // into "Install local model".
             h.go_offline();
             h.engine->fail("boom");
           },
       .events = {kStarted, kTranscribing, overlay_error("Transcription failed"),
                  processing_error("inference error: boom")},
       .summary = {},
       .requests = {}},
      {.name = "empty transcript",
       .arrange =
           [](PipelineHarness& h) {
             cloud_mode(h);
             // A good answer without words is no error: the run ends as "no speech", without a
             // processing-error, a summary or a history entry.
             h.backend.answer("POST", "/cloud/transcriptions", cloud_text(" \n "));
           },
       .events = {kStarted, kTranscribing, overlay_error("No speech detected"), kEmptyTranscript},
       .summary = {},
       .requests = {kUpload}},
      {.name = "cleanup",
       .arrange =
           [](PipelineHarness& h) {
             cleanup_on(h);
             // The cleaned text is trimmed before it is reported and pasted. It differs from the
             // transcript and comes with a model, so the history entry keeps the transcript as
             // originalText.
             h.backend.answer("POST", "/cloud/cleanup",
                              FakeAnswer(200, R"({"cleaned":" So this is the text. ","model":"llama",)"
                                              R"("processing_time":5})"));
           },
       .events = {kStarted, kTranscribing, kProcessing, kCleanupStarted,
                  json_event("ai-cleanup-completed", Json{{"original", raw},
                                                          {"cleaned", "So this is the text."},
                                                          {"cleanup_fallback", false},
                                                          {"cleanup_fallback_reason", nullptr},
                                                          {"processing_time", 5}}),
                  completed("So this is the text."), kInserted, kHide},
       .summary = summary("CloudModel", "whisper-large-v3-turbo", {"Cleanup model: llama"}, raw, "AI-refined text",
                          "So this is the text."),
       .requests = {kUpload, kCleanup},
       .clipboard = "So this is the text. ",
       .keys = kPasteKeys,
       .original_text = raw},
      {.name = "cleanup kept the raw transcript",
       .arrange =
           [](PipelineHarness& h) {
             cleanup_on(h);
             // The cleaned text equals the transcript, so the entry has no originalText. The time
             // of 7 comes from the second key name, and as no reason is given the notice says
             // "invalid".
             h.backend.answer("POST", "/cloud/cleanup",
                              FakeAnswer(200, R"({"cleaned":"um so this is the raw text","model":"llama",)"
                                              R"("cleanup_fallback":true,"processingTimeMs":7})"));
           },
       .events = {kStarted, kTranscribing, kProcessing, kCleanupStarted,
                  json_event("ai-cleanup-completed", Json{{"original", raw},
                                                          {"cleaned", raw},
                                                          {"cleanup_fallback", true},
                                                          {"cleanup_fallback_reason", nullptr},
                                                          {"processing_time", 7}}),
                  completed(raw), kInserted, kHide},
       .summary = summary("CloudModel", "whisper-large-v3-turbo",
                          {"Cleanup model: llama",
                           "!!! CLEANUP FALLBACK USED: raw transcript was kept because cleanup output was invalid !!!"},
                          raw, "AI-refined text", raw),
       .requests = {kUpload, kCleanup},
       .clipboard = raw + " ",
       .keys = kPasteKeys},
      {.name = "cleanup fails: the transcript goes on",
       .arrange =
           [](PipelineHarness& h) {
             cleanup_on(h);
             // A failed cleanup costs only the polish: the page hears of the error, and the
             // transcript is completed and pasted as it was. The summary counts the cleanup as
             // skipped.
             h.backend.answer("POST", "/cloud/cleanup", kServerError);
           },
       .events = {kStarted, kTranscribing, kProcessing, kCleanupStarted,
                  json_event("ai-cleanup-error", Json(kServerErrorText)), completed(raw), kInserted, kHide},
       .summary = summary("CloudModel", "whisper-large-v3-turbo", {"Cleanup: skipped"}, raw, "Final text", raw),
       .requests = {kUpload, kCleanup},
       .clipboard = raw + " ",
       .keys = kPasteKeys},
      {.name = "dictionary after cleanup",
       .arrange =
           [](PipelineHarness& h) {
             cleanup_on(h);
             // The cleanup event carries this text before the dictionary has touched it; the
             // completed event, the summary and the clipboard have "going to".
             h.backend.answer("POST", "/cloud/cleanup",
                              FakeAnswer(200, R"({"cleaned":"I'm gonna write the text.","model":"llama"})"));
             // The spaces in "from" are trimmed. If they were part of the match, the replacement
             // would swallow the spaces around "gonna" and join it to its neighbours.
             h.set_setting("/dictionary", Json::array({Json{{"from", " gonna "}, {"to", "going to"}}}));
           },
       .events = {kStarted, kTranscribing, kProcessing, kCleanupStarted,
                  json_event("ai-cleanup-completed", Json{{"original", raw},
                                                          {"cleaned", "I'm gonna write the text."},
                                                          {"cleanup_fallback", false},
                                                          {"cleanup_fallback_reason", nullptr},
                                                          {"processing_time", 0}}),
                  completed("I'm going to write the text."), kInserted, kHide},
       .summary = summary("CloudModel", "whisper-large-v3-turbo", {"Cleanup model: llama"}, raw, "AI-refined text",
                          "I'm going to write the text."),
       .requests = {kUpload, kCleanup},
       .clipboard = "I'm going to write the text. ",
       .keys = kPasteKeys,
       .original_text = raw},
      {.name = "history backup",
       .arrange =
           [](PipelineHarness& h) {
             cloud_mode(h);
             // The page gets no event about the backup, so the list of requests is the only place
             // where this row can see it.
             h.set_setting("/cloudBackupEnabled", true);
             h.backend.answer("POST", "/cloud/transcriptions", cloud_text("backed up"));
           },
       .events = {kStarted, kTranscribing, completed("backed up"), kInserted, kHide},
       .summary = summary("CloudModel", "whisper-large-v3-turbo", {"Cleanup: skipped"}, "backed up", "Final text",
                          "backed up"),
       .requests = {kUpload, kBackup},
       .clipboard = "backed up ",
       .keys = kPasteKeys},
      {.name = "manual trigger copies only",
       .arrange =
           [](PipelineHarness& h) {
             cloud_mode(h);
             // A manual run posts no keys and keeps the newline. It counts as one character: four
             // letters, the newline and two letters make the 7 in the notice.
             h.backend.answer("POST", "/cloud/transcriptions", cloud_text("copy\nme"));
           },
       .events = {kStarted, kTranscribing, completed("copy\nme"), copied("7 characters copied"), kHide},
       .summary = summary("CloudModel", "whisper-large-v3-turbo", {"Cleanup: skipped"}, "copy\\nme", "Final text",
                          "copy\\nme"),
       .requests = {kUpload},
       .clipboard = "copy\nme",
       .trigger = "manual"},
      {.name = "manual copy fails: no copied notice",
       .arrange =
           [](PipelineHarness& h) {
             cloud_mode(h);
             h.backend.answer("POST", "/cloud/transcriptions", cloud_text("lost"));
             // Only the copy fails, after recognition has finished, so the summary and the history
             // entry are still expected. The clipboard keeps what it held before.
             h.clipboard->refuse_writes("refused");
           },
       .events = {kStarted, kTranscribing, completed("lost"), processing_error("Failed to copy text: Unknown error while interacting with the clipboard: refused"), kHide},
       .summary = summary("CloudModel", "whisper-large-v3-turbo", {"Cleanup: skipped"}, "lost", "Final text", "lost"),
       .requests = {kUpload},
       .trigger = "manual"},
      {.name = "follow-up: silence restores the card",
       .arrange = [](PipelineHarness& h) { h.enter_follow_up(true); },
       .events = {kStarted, kCard, kEmptyFooter, kFooterTranscribing, kSilentEmpty, kCard, kEmptyFooter},
       .summary = {},
       .requests = {},
       .amplitude = 0.0f},
      {.name = "follow-up, card closed: silence shows the error pill",
       .arrange = [](PipelineHarness& h) { h.enter_follow_up(false); },
       .events = {kStarted, kTranscribing, kSilentEmpty, overlay_error("No speech detected")},
       .summary = {},
       .requests = {},
       .amplitude = 0.0f},
      {.name = "follow-up: failed recognition restores the card",
       .arrange =
           [](PipelineHarness& h) {
             h.enter_follow_up(true);
             cloud_mode(h);
             h.backend.answer("POST", "/cloud/transcriptions", kServerError);
             // While the card is open its footer shows the progress, and no error pill appears.
             // After the error the card is sent again with an empty footer, which ends the
             // transcribing state.
             h.engine->fail("boom");
           },
       .events = {kStarted, kCard, kEmptyFooter, kFooterTranscribing, processing_error(kBothFailed), kCard,
                  kEmptyFooter},
       .summary = {},
       .requests = {kUpload}},
      {.name = "follow-up, card closed: failed recognition shows the error pill",
       .arrange =
           [](PipelineHarness& h) {
             h.enter_follow_up(false);
             cloud_mode(h);
             h.backend.answer("POST", "/cloud/transcriptions", kServerError);
             // There is no card to return to, so the pill shows the error. It comes after the
             // processing-error here, while outside follow-up mode the pill comes first.
             h.engine->fail("boom");
           },
       .events = {kStarted, kTranscribing, processing_error(kBothFailed), overlay_error("Transcription failed")},
       .summary = {},
       .requests = {kUpload}},
      {.name = "follow-up, card closed: empty transcript shows the error pill",
       .arrange =
           [](PipelineHarness& h) {
             h.enter_follow_up(false);
             cloud_mode(h);
             // Like the other rows with a closed card, this one expects the page's own event
             // before the pill.
             h.backend.answer("POST", "/cloud/transcriptions", cloud_text(""));
           },
       .events = {kStarted, kTranscribing, kEmptyTranscript, overlay_error("No speech detected")},
       .summary = {},
       .requests = {kUpload}},
      {.name = "paste not possible: the text is copied",
       .arrange =
           [](PipelineHarness& h) {
             cloud_mode(h);
             h.backend.answer("POST", "/cloud/transcriptions", cloud_text("line one\nline two"));
             // Opening fails before a key is pressed, so "open" is the only entry. For the paste
             // the newline became a space and one space was added: 8 + 1 + 8 + 1 makes the 18
             // characters in the notice. The completed text keeps its newline.
             h.keys->fail(platform::fake::FakeKeySender::Step::Open, std::string(platform::kNoInputPermissionText));
           },
       .events = {kStarted, kTranscribing, completed("line one\nline two"), copied("18 characters copied"),
                  copied(kPasteFailed), kHide},
       .summary = summary("CloudModel", "whisper-large-v3-turbo", {"Cleanup: skipped"}, "line one\\nline two",
                          "Final text", "line one\\nline two"),
       .requests = {kUpload},
       .clipboard = "line one line two ",
       .keys = {"open"}},
      {.name = "a fault inside the job is reported",
       .arrange =
           [](PipelineHarness& h) {
             cloud_mode(h);
             h.backend.answer("POST", "/cloud/transcriptions", cloud_text("anything"));
             // Replaces only what the pipeline is given, so `keys` stays empty. The text was
             // completed before the fault, so the summary and the history entry exist, but no
             // text-inserted follows and the overlay is not hidden.
             h.key_sender = std::make_shared<ThrowingKeySender>();
           },
       .events = {kStarted, kTranscribing, completed("anything"), overlay_error("Transcription failed"),
                  processing_error("Processing failed: keys blew up")},
       .summary = summary("CloudModel", "whisper-large-v3-turbo", {"Cleanup: skipped"}, "anything", "Final text",
                          "anything"),
       .requests = {kUpload},
       .clipboard = "anything "},
  };
}

// Rows compare whole lists in order, so a change in the order of two events fails as clearly as a
// lost one.
TEST(ProcessRecording, Table) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // A new harness for each row, so no settings, requests or history carry over.
    PipelineHarness h;
    h.clipboard->set_text("before");
    c.arrange(h);
    ::testing::internal::CaptureStderr();
    // GoogleTest allows one capture of stderr at a time, so it covers just the run and is ended
    // before the checks.
    process_recording(h.context(), h.job(1, c.trigger, c.amplitude));
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(h.events(), c.events);
    EXPECT_EQ(summary_lines(log), c.summary);
    // A request can still be under way when the job returns, so the expected number is waited for.
    // The result is dropped, because the comparison below shows what is missing.
    if (!c.requests.empty()) (void)h.backend.wait_for_requests(c.requests.size(), std::chrono::seconds(10));
    std::vector<std::string> requests;
    for (const auto& r : h.backend.requests()) requests.push_back(r.method + " " + r.path);
    EXPECT_EQ(requests, c.requests);
    // The row has not moved the manual clock since the paste, so the pasted text is still there
    // and the earlier text has not come back.
    EXPECT_EQ(h.clipboard->text(), c.clipboard);
    EXPECT_EQ(h.keys->posted(), c.keys);
    // Only a finished dictation is kept in the history.
    const Json history = h.history();
    // Has to be an ASSERT, since the checks below read the first entry.
    ASSERT_EQ(history.size(), c.summary.empty() ? 0u : 1u);
    if (history.empty()) continue;
    // The history keeps what the page was told, after cleanup and dictionary and without the space
    // added for the paste.
    EXPECT_EQ(history[0]["text"], completed_text(h.events()));
    if (c.original_text) {
      EXPECT_EQ(history[0].value("originalText", Json()), *c.original_text);
    } else {
      EXPECT_FALSE(history[0].contains("originalText"));
    }
  }
}

// A repeated id stops only the insertion: the second job is still recognised, reported and kept in
// the history.
TEST(ProcessRecording, RepeatedRecordingIdIsInsertedOnce) {
  PipelineHarness h;
  cloud_mode(h);
  h.backend.answer("POST", "/cloud/transcriptions", cloud_text("twice"));
  process_recording(h.context(), h.job(7));
  h.test_app.backend->advance_time(std::chrono::milliseconds(1));  // history ids are creation times
  process_recording(h.context(), h.job(7));
  // The two halves differ only in text-inserted, which the second run lacks.
  EXPECT_EQ(h.events(), (std::vector<std::string>{kStarted, kTranscribing, completed("twice"), kInserted, kHide,
                                                  kStarted, kTranscribing, completed("twice"), kHide}));
  // One chord for two runs.
  EXPECT_EQ(h.keys->posted(), kPasteKeys);
  EXPECT_EQ(h.history().size(), 2u);
  // The id is remembered in the counter that the harness shares between its jobs; the next job is
  // compared with it.
  EXPECT_EQ(h.last_inserted_id->load(), 7u);
  // A new id is inserted again.
  process_recording(h.context(), h.job(8));
  // 8 differs from the remembered 7, so a second chord follows: two times four steps.
  EXPECT_EQ(h.keys->posted().size(), 2 * kPasteKeys.size());
}

// Nothing of the history stands between the answer and the paste: the entry
// goes into the history right after the paste chord, before the pages are
// told; the store file holds it once the job ends, and every replacement of
// the file installed one already on disk (a power failure keeps the old or
// the new store, never a short one).
TEST(ProcessRecording, EntryIsKeptAfterThePasteAndTheStoreFileSavedDurably) {
  PipelineHarness h;
  cloud_mode(h);
  h.backend.answer("POST", "/cloud/transcriptions", cloud_text("kept beside the paste"));
  Json history_at_paste;
  // The hook runs at the click on V, in the middle of the paste, so it sees the history as it is
  // at that moment. It holds references to locals, which have to live until the job is done.
  h.keys->on_click(platform::ShortcutKey::V, [&] { history_at_paste = h.history(); });
  const std::filesystem::path store_file = h.app_data / "config.json";
  // Forgets what building the harness has recorded, so that the checks below speak of this job
  // alone.
  talvero::testing::clear_disk_order();
  process_recording(h.context(), h.job());

  EXPECT_EQ(history_at_paste.size(), 0u);
  ASSERT_EQ(h.history().size(), 1u);
  EXPECT_EQ(h.history()[0]["text"], "kept beside the paste");
  // Read from the disk and not from the store cells, which would show the entry even if it had not
  // been saved.
  auto text = util::read_file(store_file);
  ASSERT_TRUE(text);
  EXPECT_NE(text.value().find("kept beside the paste"), std::string::npos);
  // The number of saves is left open, but there must be one at least; the next check then holds
  // for each of them.
  EXPECT_GE(talvero::testing::replacements_of(store_file), 1);
  EXPECT_EQ(talvero::testing::unsafe_replacements(store_file), std::vector<std::string>{});
}

// What the paste replaces is read ahead while the recording is recognised,
// and used only while nothing has changed since; otherwise the paste reads
// it again itself. Either way the previous texts come back after the paste.
TEST(ProcessRecording, PasteUsesWhatWasReadAheadWhileItHolds) {
  struct PrepCase {
    std::string name;
    platform::PasteStyle style_at_start;
    std::function<void(PipelineHarness&)> during;  // while the recording is recognised
    int reads_on_paste;                             // clipboard reads through the main thread
    std::vector<std::string> keys;
    std::string restored;
    std::optional<std::string> primary_restored;
  };
  // 0 reads mean that the texts read ahead were used, 1 that they were dropped and read again.
  // After a copy by the user, the newer text has to come back, not "before". The terminal row also
  // needs the style to be asked again, since its chord has an extra Shift.
  const std::vector<PrepCase> cases = {
      {"nothing changed", platform::PasteStyle::Standard, nullptr, 0, kPasteKeys, "before", "selected"},
      {"the user copied meanwhile", platform::PasteStyle::Standard,
       [](PipelineHarness& h) { h.clipboard->set_text("copied meanwhile"); }, 1, kPasteKeys, "copied meanwhile",
       "selected"},
      {"the focus moved to a terminal", platform::PasteStyle::Standard,
       [](PipelineHarness& h) {
         // Changes the style that the key sender reports and then moves the focus, so both the
         // texts read ahead and the expected chord are out of date when the paste comes.
         h.keys->set_focused_style(platform::PasteStyle::Terminal);
         h.scout->move_focus();
       },
       1, {"open", "press Modifier", "press Shift", "click V", "release Shift", "release Modifier"}, "before",
       "selected"},
      {"a window that pastes the primary selection", platform::PasteStyle::PrimarySelection, nullptr, 0,
       {"open", "press Shift", "click Insert", "release Shift"}, "before", "selected"},
  };
  for (const PrepCase& c : cases) {
    SCOPED_TRACE(c.name);
    PipelineHarness h;
    // Local mode, because the hook set below runs only inside the scripted engine.
    local_mode(h);
    h.engine->answer("read ahead");
    h.clipboard->set_text("before");
    h.clipboard->set_primary_text("selected");
    h.keys->set_focused_style(c.style_at_start);
    // Runs within recognition, before the engine returns its text, so the change falls between the
    // reading ahead and the paste.
    h.engine->while_running([&h, &c] {
      // The change comes once the watch has begun.
      ASSERT_TRUE(talvero::testing::wait_for([&] { return h.scout->watches() == 1; }));
      if (c.during) c.during(h);
    });
    // The difference from here leaves out reads made while setting up.
    const int reads_before = h.clipboard->reads();
    process_recording(h.context(), h.job());

    EXPECT_EQ(h.clipboard->reads() - reads_before, c.reads_on_paste);
    EXPECT_EQ(h.keys->posted(), c.keys);
    // Before the text is taken and time passes, the clipboard still holds the pasted text.
    EXPECT_EQ(h.clipboard->text(), "read ahead ");
    h.clipboard->hand_out();  // the focused application takes the pasted text
    // The clock is manual, so nothing timed happens until a test moves it; drain() then runs the
    // work that has become due.
    h.test_app.backend->advance_time(std::chrono::milliseconds(100));
    h.test_app.backend->drain();
    EXPECT_EQ(h.clipboard->text(), c.restored);
    // The primary selection is checked in every row, also where the paste went through the
    // ordinary clipboard.
    EXPECT_EQ(h.clipboard->primary_text(), c.primary_restored);
  }
}

// Cleanup is done in the cloud even when the device recognised the speech, and the log says so.
// The level and the language are sent just as they are set.
TEST(ProcessRecording, CleanupRequestInLocalMode) {
  PipelineHarness h;
  local_mode(h);
  h.engine->answer("a transcript long enough to clean");
  h.set_setting("/aiCleanup/enabled", true);
  h.set_setting("/aiCleanup/level", "");
  h.set_setting("/language", "auto");
  // Prompt words are sent along in this mode. The next test has the same words in cloud mode and
  // expects a null hint.
  h.set_setting("/promptWords", Json::array({"Talvero"}));
  h.backend.answer("POST", "/cloud/cleanup", FakeAnswer(200, R"({"cleaned":"Clean.","model":"llama"})"));
  ::testing::internal::CaptureStderr();
  process_recording(h.context(), h.job());
  const std::string log = ::testing::internal::GetCapturedStderr();

  auto sent = h.backend.requests_to("POST", "/cloud/cleanup");
  // Exactly one request, and an ASSERT, since the checks below read the first one.
  ASSERT_EQ(sent.size(), 1u);
  auto body = util::parse_json(sent[0].body);
  ASSERT_TRUE(body);
  const Json& b = body.value();
  EXPECT_EQ(b["text"], "a transcript long enough to clean");
  EXPECT_EQ(b["cleanupLevel"], "");
  EXPECT_EQ(b["language"], "auto");
  // The names come from the front application that job() fills in.
  EXPECT_EQ(b["context"], (Json{{"appName", "Editor"}, {"windowTitle", "notes.txt"}}));
  ASSERT_TRUE(b["vocabularyHint"].is_string());
  // Only the word has to appear; how the hint is phrased is left open.
  EXPECT_NE(b["vocabularyHint"].get<std::string>().find("Talvero"), std::string::npos);
  // The token is the one that sign_in() put into the session.
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok");
  EXPECT_NE(log.find("[ai-cleanup] Local model transcription with AI refinement enabled; running cloud-powered "
                     "refinement after local STT.\n"),
            std::string::npos);
}

TEST(ProcessRecording, CleanupRequestInCloudModeWithoutFrontApp) {
  PipelineHarness h;
  cleanup_on(h);
  h.set_setting("/promptWords", Json::array({"Talvero"}));
  h.backend.answer("POST", "/cloud/cleanup", FakeAnswer(200, R"({"cleaned":"Clean."})"));
  auto job = h.job();
  // Without a front application the context object is still sent, with both of its values null.
  job.front_app.reset();
  ::testing::internal::CaptureStderr();
  process_recording(h.context(), job);
  const std::string log = ::testing::internal::GetCapturedStderr();

  auto sent = h.backend.requests_to("POST", "/cloud/cleanup");
  ASSERT_EQ(sent.size(), 1u);
  auto body = util::parse_json(sent[0].body);
  ASSERT_TRUE(body);
  // Neither the level nor the language was set here, so these are the defaults.
  EXPECT_EQ(body.value()["cleanupLevel"], "balanced");
  EXPECT_EQ(body.value()["language"], "en");
  EXPECT_EQ(body.value()["vocabularyHint"], nullptr);
  EXPECT_EQ(body.value()["context"], (Json{{"appName", nullptr}, {"windowTitle", nullptr}}));
  // The note about cloud refinement belongs to local mode, so no line with this tag may appear.
  EXPECT_EQ(log.find("[ai-cleanup]"), std::string::npos);
  // The cleaned text is used, but without a model the summary counts the cleanup as skipped.
  EXPECT_NE(log.find("[transcription-summary] Cleanup: skipped\n"), std::string::npos);
  EXPECT_NE(log.find("[transcription-summary] Final text: Clean.\n"), std::string::npos);
  // The answer named no model, so the entry has no originalText either, although the cleaned text
  // differs from the transcript.
  EXPECT_FALSE(h.history()[0].contains("originalText"));
}

}  // namespace
}  // namespace talvero::pipeline
