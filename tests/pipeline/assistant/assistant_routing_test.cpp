// The wake-phrase routing on the headless application against the fake
// backend: which utterances are dictation, and which assistant flow each
// command reaches.

#include "pipeline/assistant/assistant_routing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "assistant_test_support.h"
#include "pipeline/processing/process_recording.h"

namespace talvero::pipeline {
namespace {

using talvero::testing::FakeAnswer;
using util::Json;
using namespace testing;

// Written as method and path, the form in which the harness lists requests, so they can be
// compared directly.
const std::string kAsk = "POST /cloud/assistant";
const std::string kAskScreenshot = "POST /cloud/assistant/screenshot";
const std::string kImprove = "POST /cloud/improve-selection";
// The padding and line break check that answers are trimmed before they reach the card, the
// conversation and the history.
const FakeAnswer kAnswerSunny(200, R"({"answer":"  Sunny.\n"})");
const FakeAnswer kServerError(500, R"({"error":"down"})");
const std::string kServerErrorText = "Backend returned 500 Internal Server Error: down";

// The image text "AAAA" serves as a marker: finding it later proves that the held screenshot was
// used or kept, not a new capture.
managers::ScreenshotContext held_screenshot() { return {"AAAA", "image/jpeg", 3, 4, 2}; }

// One row of the table: arrange prepares a fresh harness, the transcript is routed, and the
// remaining fields say what must have come of it. Rows use designated initialisers, so a field
// left out keeps its default, and the fields must be named in the order they are declared here.
struct RouteCase {
  std::string name;
  std::function<void(AssistantHarness&)> arrange;
  std::string transcript;
  double seconds = 1.0;
  bool follow_up = false;
  std::optional<RoutedAsDictation> dictation = std::nullopt;  // none: the assistant took it
  std::optional<std::vector<std::string>> events = std::nullopt;  // none: the flow's own tests look at them
  // Compared in every row, so leaving it empty asserts that no request was sent.
  std::vector<std::string> requests = {};
  std::function<void(AssistantHarness&)> check = nullptr;
  std::vector<std::string> log = {};  // lines the log must hold
};

void online_answer(AssistantHarness& h) { h.backend.answer("POST", "/cloud/assistant", kAnswerSunny); }
void held(AssistantHarness& h) { managers::set_screenshot_context(h.screenshot, held_screenshot()); }
void installed(AssistantHarness& h) {
  h.applications->set_entries({{"Calculator", "calc.desktop"}, {"Safari", "safari.desktop"}});
}
std::vector<std::string> launched(AssistantHarness& h) {
  // Lists the ids in launch order, which shows which entry was started and not merely which name
  // was displayed.
  std::vector<std::string> ids;
  for (const auto& app : h.applications->launches()) ids.push_back(app.id);
  return ids;
}
std::string message(const std::string& text) { return event_line("overlay-message", Json{{"message", text}}); }
const std::string kInserted = "text-inserted null";

// Gives the fake something to capture; a row without this gets the "No display was available"
// error when it asks for a screenshot.
void screen(AssistantHarness& h) { h.screen_capture->set_solid(40, 30, 0xff0000ffu); }
void screenshot_answer(AssistantHarness& h) {
  h.backend.answer("POST", "/cloud/assistant/screenshot", FakeAnswer(200, R"({"answer":"A red error."})"));
}
bool has_event(AssistantHarness& h, const std::string& line) {
  auto events = h.events();
  return std::find(events.begin(), events.end(), line) != events.end();
}
bool has_event_named(AssistantHarness& h, const std::string& name) {
  for (const auto& line : h.events()) {
    // The added space makes the whole name match, so "assistant-answer" doesn't also match
    // "assistant-answer-started".
    if (line.rfind(name + " ", 0) == 0) return true;
  }
  return false;
}

// Gives a null value when the body has no prompt, so the comparison fails with a readable message
// instead of throwing.
Json prompt_sent(AssistantHarness& h) { return h.last_body("/cloud/assistant").value("prompt", Json()); }

// The rows also fix which command wins. Opening an application is tried before the offline check,
// so it works without a connection. Forgetting the screenshot beats taking one, taking one beats
// editing the selection, and editing beats a follow-up about a held screenshot. What remains is a
// general question. Many rows script a backend answer they don't expect to use, so a request sent
// by mistake shows up in the request list.
std::vector<RouteCase> cases() {
  return {
      {.name = "not addressed: dictation",
       .arrange = online_answer,
       .transcript = "hello world",
       .dictation = RoutedAsDictation{"hello world", false},
       .events = std::vector<std::string>{}},
      {.name = "a bare wake phrase under 2 s is dictated as it stands",
       .arrange = online_answer,
       .transcript = "Hey Orvel",
       .seconds = 1.9,
       .dictation = RoutedAsDictation{"Hey Orvel", false},
       .events = std::vector<std::string>{}},
      {.name = "a bare wake phrase of 2 s is a greeting in the transcription language",
       .arrange = [](AssistantHarness& h) { online_answer(h), h.set_setting("/language", "de"); },
       .transcript = "Hey Orvel.",
       .seconds = 2.0,
       .requests = {kAsk},
       .check = [](AssistantHarness& h) { EXPECT_EQ(prompt_sent(h), "Greet the user briefly in German."); }},
      {.name = "a blank wake phrase setting falls back to the default",
       .arrange = [](AssistantHarness& h) { online_answer(h), h.set_setting("/assistantTriggers/wakePhrase", " "); },
       .transcript = "hi orvel, what is the weather?",
       .requests = {kAsk},
       .check = [](AssistantHarness& h) { EXPECT_EQ(prompt_sent(h), "what is the weather?"); }},
      {.name = "open, found: works offline and tells the pill only",
       .arrange = [](AssistantHarness& h) { installed(h), h.go_offline(); },
       .transcript = "Hey Orvel, open Calculator.",
       .events = std::vector<std::string>{kInserted, message("Opening Calculator")},
       .check = [](AssistantHarness& h) { EXPECT_EQ(launched(h), std::vector<std::string>{"calc.desktop"}); },
       .log = {"[hey-orvel-open] Opening application: Calculator", "[recording-overlay-message] Opening Calculator"}},
      {.name = "open with another spelling of the wake phrase",
       .arrange = installed,
       .transcript = "Hi Orvel open safari!",
       .events = std::vector<std::string>{kInserted, message("Opening Safari")},
       .check = [](AssistantHarness& h) { EXPECT_EQ(launched(h), std::vector<std::string>{"safari.desktop"}); }},
      {.name = "open, not found: the spoken name",
       .arrange = installed,
       .transcript = "Hey Orvel open Xyzzy",
       .events = std::vector<std::string>{kInserted, message("Xyzzy not found")},
       .check = [](AssistantHarness& h) { EXPECT_TRUE(launched(h).empty()); }},
      {.name = "open, the launch fails: shown as not found",
       .arrange = [](AssistantHarness& h) { installed(h), h.applications->fail_launches("no such file"); },
       .transcript = "Hey Orvel open Calculator",
       .events = std::vector<std::string>{kInserted, message("Calculator not found")}},
      {.name = "offline: a wake-phrase command is typed, with the offline notice",
       .arrange = [](AssistantHarness& h) { online_answer(h), h.go_offline(); },
       .transcript = "Hey Orvel what is the weather",
       .dictation = RoutedAsDictation{"Hey Orvel what is the weather", true},
       .events = std::vector<std::string>{}},
      {.name = "offline: a plain utterance in follow-up mode is typed without notice",
       .arrange = [](AssistantHarness& h) { online_answer(h), h.go_offline(); },
       .transcript = "why is it red",
       .follow_up = true,
       .dictation = RoutedAsDictation{"why is it red", false},
       .events = std::vector<std::string>{}},
      {.name = "general question",
       .arrange = online_answer,
       .transcript = "Hey Orvel, what is the weather?",
       .events = std::vector<std::string>{kShowProcessing, started("what is the weather?"),
                                          card("what is the weather?", "Sunny.", "Hey Orvel, what is the weather?"),
                                          kFooterEmpty, completed_answer("what is the weather?", "Sunny.")},
       .requests = {kAsk},
       .check =
           [](AssistantHarness& h) {
             // The wake phrase and its comma are cut off but the question mark stays. The messages
             // are empty because this is the first exchange, and web search is on although the row
             // sets nothing.
             EXPECT_EQ(h.last_body("/cloud/assistant"),
                       (Json{{"prompt", "what is the weather?"}, {"messages", Json::array()},
                             {"webSearchEnabled", true}}));
             // The conversation keeps the command without the wake phrase, in the same words the
             // backend was sent, since it is sent back with the next question.
             EXPECT_EQ(managers::conversation_messages(h.conversation),
                       (Json::array({{{"role", "user"}, {"content", "what is the weather?"}},
                                     {{"role", "assistant"}, {"content", "Sunny."}}})));
             const Json history = h.history();
             ASSERT_EQ(history.size(), 1u);
             EXPECT_EQ(history[0]["kind"], "assistant");
             // Unlike the conversation, the history keeps the utterance in full, wake phrase
             // included.
             EXPECT_EQ(history[0]["question"], "Hey Orvel, what is the weather?");
             EXPECT_EQ(history[0]["text"], "Sunny.");
             // A successful answer turns follow-up mode on, so the next utterance can do without
             // the wake phrase.
             EXPECT_TRUE(h.overlay->follow_up());
           }},
      {.name = "general question fails without a card: the overlay is hidden",
       .arrange = [](AssistantHarness& h) { h.backend.answer("POST", "/cloud/assistant", kServerError); },
       .transcript = "Hey Orvel what is the weather",
       .events = std::vector<std::string>{kShowProcessing, started("what is the weather"),
                                          answer_error(kServerErrorText), kHideOverlay},
       .requests = {kAsk},
       .check =
           [](AssistantHarness& h) {
             // A failed question leaves no trace in the conversation or the history. With no
             // earlier card to return to, the row expects the overlay to be hidden.
             EXPECT_TRUE(h.conversation->get().empty());
             EXPECT_TRUE(h.history().empty());
           }},
      {.name = "follow-up without the wake phrase fails: the card comes back",
       .arrange =
           [](AssistantHarness& h) {
             h.backend.answer("POST", "/cloud/assistant", kServerError);
             // Puts an earlier card on screen. The events expected below cover the arranging too,
             // so they start with that card and its footer; after the failure the same pair is
             // sent again instead of a hide.
             h.enter_follow_up(true);
           },
       .transcript = "and tomorrow?",
       .follow_up = true,
       .events = std::vector<std::string>{kEarlierCard, kFooterEmpty, kFooterProcessing, started("and tomorrow?"),
                                          answer_error(kServerErrorText), kEarlierCard, kFooterEmpty},
       .requests = {kAsk}},
      {.name = "in follow-up mode the open phrase without the wake phrase is a question",
       .arrange = [](AssistantHarness& h) { online_answer(h), h.enter_follow_up(true); },
       .transcript = "open notes",
       .follow_up = true,
       .requests = {kAsk},
       .check = [](AssistantHarness& h) { EXPECT_EQ(prompt_sent(h), "open notes"); }},
      {.name = "the open phrase alone is a question",
       .arrange = online_answer,
       .transcript = "Hey Orvel, open.",
       .requests = {kAsk},
       .check = [](AssistantHarness& h) { EXPECT_EQ(prompt_sent(h), "open."); }},
      {.name = "forgetting the screenshot, anywhere in the command: no request",
       .arrange = [](AssistantHarness& h) { online_answer(h), held(h); },
       .transcript = "Hey Orvel please Forget the screenshot",
       .check =
           [](AssistantHarness& h) {
             // The phrase is found in the middle of the command and regardless of case. The reply
             // is made locally, so there is no "started" event, which would announce a wait for
             // the backend.
             EXPECT_FALSE(managers::has_screenshot_context(h.screenshot));
             EXPECT_TRUE(has_event(h, completed_answer("please Forget the screenshot", "Screenshot context cleared.")));
             EXPECT_FALSE(has_event_named(h, "assistant-answer-started"));
           }},
      {.name = "forgetting wins over a screenshot request",
       .arrange = [](AssistantHarness& h) { online_answer(h), held(h), screen(h); },
       .transcript = "Hey Orvel clear screenshot and look at this",
       .check =
           [](AssistantHarness& h) {
             EXPECT_FALSE(managers::has_screenshot_context(h.screenshot));
             // A screen is available, so zero calls means that the capture was never tried, not
             // that it failed.
             EXPECT_EQ(h.screen_capture->calls(), 0);
           }},
      {.name = "a new screenshot question",
       .arrange = [](AssistantHarness& h) { screenshot_answer(h), screen(h); },
       .transcript = "Hey Orvel, look at this, what is this error",
       .requests = {kAskScreenshot},
       .check =
           [](AssistantHarness& h) {
             // The screenshot phrase is cut off as well as the wake phrase; only the rest is shown
             // and sent as the question.
             EXPECT_EQ(h.events().front(), started("what is this error"));
             EXPECT_TRUE(has_event(h, completed_answer("what is this error", "A red error.")));
             EXPECT_EQ(h.last_body("/cloud/assistant/screenshot")["prompt"], "what is this error");
             // The capture is held after the answer, so later questions can be about the same
             // picture.
             EXPECT_TRUE(managers::has_screenshot_context(h.screenshot));
           }},
      {.name = "a screenshot without a question sends nothing and keeps the screen",
       .arrange = screen,
       .transcript = "Hey Orvel look at this",
       .check =
           [](AssistantHarness& h) {
             // With no question left after the phrase, the same fixed text fills both the question
             // and the answer. The picture is held all the same, ready for a question in the next
             // utterance.
             EXPECT_TRUE(has_event(h, completed_answer("Screenshot captured.", "Screenshot captured.")));
             EXPECT_TRUE(managers::has_screenshot_context(h.screenshot));
           }},
      {.name = "a capture that fails keeps the screenshot held before",
       .arrange = [](AssistantHarness& h) { screenshot_answer(h), held(h); },
       .transcript = "Hey Orvel take a screenshot and then tell me what is wrong",
       .check =
           [](AssistantHarness& h) {
             EXPECT_TRUE(has_event(h, answer_error("No display was available for screenshot capture.")));
             // The held screenshot is replaced only after a capture succeeds; clearing it
             // beforehand would lose the picture that follow-ups refer to.
             EXPECT_EQ(h.screenshot->get()->image_base64, "AAAA");
           }},
      {.name = "a screenshot request wins over the edit phrase",
       .arrange = screen,
       .transcript = "Hey Orvel edit this take a screenshot",
       .check =
           [](AssistantHarness& h) {
             // Rewriting starts by posting a copy shortcut, so an empty key list shows that the
             // edit flow was never entered.
             EXPECT_TRUE(h.keys->posted().empty());
             EXPECT_EQ(h.screen_capture->calls(), 1);
           }},
      {.name = "rewrite of the selection",
       .arrange =
           [](AssistantHarness& h) {
             h.clipboard->set_text("PREV");
             // Plays the application being edited: when the copy shortcut arrives, the selection
             // lands on the clipboard over the "PREV" the user had there. The callback refers to
             // the harness and must not outlive it.
             h.keys->on_click(platform::ShortcutKey::C, [&h] { h.clipboard->set_text("Some text"); });
             h.backend.answer("POST", "/cloud/improve-selection", FakeAnswer(200, R"({"improved":"Short."})"));
           },
       .transcript = "Hey Orvel, edit this, make it shorter",
       .requests = {kImprove},
       .check =
           [](AssistantHarness& h) {
             // The command is shown without the comma after "edit this". The event before it is
             // left unchecked here.
             EXPECT_EQ(h.events().at(1), started("edit this make it shorter"));
             // A rewrite is not an exchange with the assistant, so neither the conversation nor
             // the assistant history grows.
             EXPECT_TRUE(h.conversation->get().empty());
             EXPECT_TRUE(h.history().empty());
           }},
      {.name = "with a screenshot held, a plain command is a follow-up about it",
       .arrange = [](AssistantHarness& h) { screenshot_answer(h), held(h), h.enter_follow_up(true); },
       .transcript = "why is it red",
       .follow_up = true,
       .requests = {kAskScreenshot},
       .check =
           [](AssistantHarness& h) {
             EXPECT_EQ(h.last_body("/cloud/assistant/screenshot")["prompt"], "why is it red");
             // The held image is sent again; no screen was arranged in this row, so a new capture
             // could not have succeeded.
             EXPECT_EQ(h.last_body("/cloud/assistant/screenshot")["imageBase64"], "AAAA");
             EXPECT_TRUE(has_event(h, completed_answer("why is it red", "A red error.")));
             // Two messages make one turn: a question about a screenshot joins the same
             // conversation as a general one.
             EXPECT_EQ(h.conversation->get().size(), 2u);
           }},
      {.name = "an edit command is not a follow-up about the held screenshot",
       .arrange = [](AssistantHarness& h) { screenshot_answer(h), held(h); },
       .transcript = "Hey Orvel edit this",
       .check = [](AssistantHarness& h) { EXPECT_EQ(h.keys->posted().at(2), "click C"); }},
  };
}

TEST(AssistantRouting, Table) {
  for (const RouteCase& c : cases()) {
    SCOPED_TRACE(c.name);
    // Every row gets its own harness, so held screenshots, conversations and recorded requests
    // don't leak into the next.
    AssistantHarness h;
    c.arrange(h);
    // The length matters for a bare wake phrase: 1.9 s is still dictated, while 2.0 s is answered
    // with a greeting.
    const auto samples = AssistantHarness::samples_for(c.seconds);
    ::testing::internal::CaptureStderr();
    auto decision = route_utterance(h.context(), c.transcript, h.conversation, h.screenshot, samples, 16000,
                                    c.follow_up);
    // Taken before the first assertion that can return: a capture left open would make the next
    // CaptureStderr abort the test program.
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The added line break demands that the log line ends there, so a longer message with the same
    // beginning doesn't pass.
    for (const auto& line : c.log) EXPECT_NE(log.find(line + "\n"), std::string::npos) << line;
    const auto* dictation = std::get_if<RoutedAsDictation>(&decision);
    // A null pointer means that the assistant took the utterance. This check must come before the
    // block below, which reads the expected dictation without testing it; a mismatch ends the
    // whole table, not just this row.
    ASSERT_EQ(dictation != nullptr, c.dictation.has_value());
    if (dictation) {
      EXPECT_EQ(dictation->text, c.dictation->text);
      EXPECT_EQ(dictation->assistant_offline, c.dictation->assistant_offline);
    }
    if (c.events) {
      EXPECT_EQ(h.events(), *c.events);
    }
    // Allows for requests that are not yet recorded when routing returns. The result is dropped
    // because the exact comparison that follows reports a shortfall anyway.
    if (!c.requests.empty()) (void)h.backend.wait_for_requests(c.requests.size(), std::chrono::seconds(10));
    EXPECT_EQ(h.request_lines(), c.requests);
    if (c.check) c.check(h);
  }
}

// Three questions in a row carry the conversation so far; a failed one adds nothing.
TEST(AssistantRouting, FollowUpsCarryTheConversation) {
  AssistantHarness h;
  // Answers are used up in order, one per request, so the second question meets the error and its
  // repetition gets "A2".
  h.backend.answer_in_turn("POST", "/cloud/assistant",
                           {FakeAnswer(200, R"({"answer":"A1"})"), kServerError, FakeAnswer(200, R"({"answer":"A2"})"),
                            FakeAnswer(200, R"({"answer":"A3"})")});
  const auto ask = [&](const std::string& transcript, bool follow_up) {
    (void)route_utterance(h.context(), transcript, h.conversation, h.screenshot, 16000, 16000, follow_up);
  };
  ask("Hey Orvel first", false);
  ask("second", true);  // fails
  ask("second", true);
  ask("Hey Orvel third", true);
  auto sent = h.backend.requests_to("POST", "/cloud/assistant");
  // Guards the indexing further down, which would read past the end if a question had gone
  // elsewhere.
  ASSERT_EQ(sent.size(), 4u);
  std::vector<std::size_t> lengths;
  for (const auto& r : sent) lengths.push_back(util::parse_json(r.body).value()["messages"].size());
  // The first question has nothing before it. The second sees one turn, 2 messages, and its
  // repetition sees 2 again because the failure added none; the third sees two turns, 4 messages.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{0, 2, 2, 4}));
  EXPECT_EQ(util::parse_json(sent[3].body).value()["messages"][2],
            (Json{{"role", "user"}, {"content", "second"}}));
  // Three answered questions at two messages each; the failed one is not counted.
  EXPECT_EQ(h.conversation->get().size(), 6u);
}

// Through the whole job: an offline wake-phrase command is typed and the
// pill says why, instead of the overlay being hidden.
TEST(AssistantRouting, OfflineCommandIsTypedWithTheNotice) {
  AssistantHarness h;
  h.go_offline();
  h.engine->answer("Hey Orvel what is the weather");
  process_recording(h.context(), h.job());
  // The full list shows that the notice is the last event and that no "hide-overlay" follows to
  // take it away.
  EXPECT_EQ(h.events(),
            (std::vector<std::string>{"transcription-started null", "show-overlay \"transcribing\"",
                                      event_line("transcription-completed", Json("Hey Orvel what is the weather")),
                                      "text-inserted null",
                                      event_line("overlay-message", Json{{"message", "Orvel is offline: typed instead"}})}));
  // The typed text keeps the wake phrase, since no command was carried out, and gets a trailing
  // space so that the next dictation doesn't run into it.
  EXPECT_EQ(h.clipboard->text(), "Hey Orvel what is the weather ");
  EXPECT_TRUE(h.backend.requests().empty());
}

// Offline in follow-up mode: the plain utterance is typed and the job's hide
// brings the card back.
TEST(AssistantRouting, OfflineFollowUpIsTypedAndTheCardReturns) {
  AssistantHarness h;
  h.go_offline();
  h.enter_follow_up(true);
  h.engine->answer("why is it red");
  process_recording(h.context(), h.job());
  auto events = h.events();
  // Guards the iterator arithmetic: going back three places in a shorter list would be undefined
  // behaviour.
  ASSERT_GE(events.size(), 3u);
  // Only the tail is compared, because entering follow-up mode and the transcription have sent
  // events of their own before it. The card comes back in place of a "hide-overlay", and no
  // offline notice appears since the utterance wasn't addressed to the assistant.
  EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
            (std::vector<std::string>{kEarlierCard, kFooterEmpty, kFooterEmpty}));
  EXPECT_EQ(h.clipboard->text(), "why is it red ");
}

}  // namespace
}  // namespace talvero::pipeline
