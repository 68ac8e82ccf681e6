// The screenshot flows on the headless application with the fake backend and
// a fake screen capture: a new screenshot (with and without a question), its
// failures, follow-ups about the kept screenshot, and forgetting it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "managers/assistant_conversation.h"
#include "overlay/overlay_panel.h"
#include "pipeline/screenshot/screenshot_question.h"
#include "pipeline/pipeline_fixture.h"
#include "platform/fake/fake_screen_capture.h"

namespace talvero::pipeline::testing {
namespace {

using std::chrono::milliseconds;

// The one endpoint that new questions and follow-ups both post to.
constexpr std::string_view kScreenshotPath = "/cloud/assistant/screenshot";
constexpr std::uint32_t kBlue = 0x1E8CDCFF;  // r 30, g 140, b 220, a 255

// What the flows were handed and what they did at the moment of the pause.
struct PauseSeen {
  milliseconds pause;
  int captures_before;
  bool panel_visible;
  std::vector<std::string> events_before;
};

// Runs the flows directly on a harness and reads their effects back from the page's events, the
// backend's requests, the history and the two shared cells. Each test gets a fresh fixture, so the
// conversation starts empty and no screenshot is held.
class ScreenshotFlows : public ::testing::Test {
 protected:
  ScreenshotFlows() {
    capture->set_solid(3024, 1964, kBlue);
    auto app = h.app();
    // The fake capture asks this predicate which thread it is called on, and the tests read the
    // result through off_main_calls(). The overlay panel is then created up front, so the flows
    // have a window to hide and show.
    capture->check_thread([app] { return app.is_main_thread(); });
    (void)app.run_on_main_sync([app] { (void)overlay::ensure_overlay_panel(app); });
  }

  PipelineContext context() {
    PipelineContext made = h.context();
    made.screen_capture = capture;
    // Replaces the real wait with a snapshot of the state at that moment, so the tests run without
    // delay and can prove what came before the pause. The lambda holds `this`, so the context must
    // not outlive the fixture.
    made.sleep = [this](milliseconds pause) {
      // A panel without a window record counts as not visible.
      auto panel = h.test_app.backend->window_record(overlay::kOverlayLabel);
      pauses.push_back({pause, capture->calls(), panel && panel->visible, h.events()});
    };
    return made;
  }

  // The page's events of these names only, in order.
  std::vector<std::string> events_named(std::initializer_list<std::string_view> names) {
    std::vector<std::string> kept;
    for (const auto& line : h.events()) {
      for (auto name : names) {
        // The space after the name makes the match exact: "assistant-answer" must not pick up
        // "assistant-answer-started". rfind with position 0 tests for a prefix.
        if (line.rfind(std::string(name) + " ", 0) == 0) kept.push_back(line);
      }
    }
    return kept;
  }

  std::vector<managers::ConversationMessage> turns() { return conversation->get(); }

  // The text is stored as given, with no image behind it, so a test can recognise it later in the
  // cell or in a request.
  void hold_screenshot(std::string base64) {
    managers::set_screenshot_context(screenshot, {std::move(base64), "image/jpeg", 3, 10, 10});
  }

  void answer_vision(int status, std::string body) {
    h.backend.answer("POST", std::string(kScreenshotPath), talvero::testing::FakeAnswer(status, std::move(body)));
  }

  Json sent_body(std::size_t index = 0) {
    auto sent = h.backend.requests_to("POST", std::string(kScreenshotPath));
    // EXPECT_GT does not stop the function, and ASSERT needs a void one, so the next line guards
    // the index itself and returns an empty Json.
    EXPECT_GT(sent.size(), index);
    return sent.size() > index ? Json::parse(sent[index].body) : Json();
  }

  PipelineHarness h;
  std::shared_ptr<platform::fake::FakeScreenCapture> capture = std::make_shared<platform::fake::FakeScreenCapture>();
  std::vector<PauseSeen> pauses;
  managers::Conversation conversation = std::make_shared<util::Cell<std::vector<managers::ConversationMessage>>>();
  managers::ScreenshotCell screenshot = std::make_shared<util::Cell<std::optional<managers::ScreenshotContext>>>();
};

// With the answer card open, the card is hidden before the 180 ms pause and
// the capture comes after it; the answer then goes to the card.
TEST_F(ScreenshotFlows, QuestionAboutANewScreenshotWithTheCardOpen) {
  h.enter_follow_up(true);
  managers::push_conversation_turn(conversation, "first", "reply");
  // The spaces and the newline around the answer must be gone in the conversation, the history,
  // the card and the log.
  answer_vision(200, R"({"answer":"  It is a stack trace.\n"})");
  // The newline inside the question tells two paths apart: the request and the card keep it, while
  // the log writes it as a backslash and an n.
  const std::string transcript = "Hey Orvel, look at this, what is\nthis error";

  ::testing::internal::CaptureStderr();
  answer_screenshot_question(context(), {"what is\nthis error", true}, transcript, conversation, screenshot, 32000,
                             16000);
  const std::string log = ::testing::internal::GetCapturedStderr();

  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0].pause, milliseconds(180));
  // No capture had been made when the pause began, and one had been made by the end, so the
  // capture came after the pause.
  EXPECT_EQ(pauses[0].captures_before, 0);
  EXPECT_FALSE(pauses[0].panel_visible);
  // Stops here on an empty list, because back() below needs an element.
  ASSERT_FALSE(pauses[0].events_before.empty());
  EXPECT_EQ(pauses[0].events_before.back(), "hide-overlay null");
  EXPECT_EQ(capture->calls(), 1);
  EXPECT_EQ(capture->off_main_calls(), 0);
  // Hiding the card for the capture must not end follow-up mode.
  EXPECT_TRUE(h.overlay->follow_up());

  const Json body = sent_body();
  EXPECT_EQ(body["prompt"], "what is\nthis error");
  EXPECT_EQ(body["mimeType"], "image/jpeg");
  // The messages hold the earlier turns only. The new question travels in `prompt` and joins the
  // conversation after the answer.
  EXPECT_EQ(body["messages"], Json::parse(R"([{"role":"user","content":"first"},{"role":"assistant","content":"reply"}])"));
  EXPECT_FALSE(body.contains("webSearchEnabled"));

  auto held = screenshot->get();
  ASSERT_TRUE(held);
  // The picture that was sent is the one that is kept, so a later follow-up refers to the same
  // image.
  EXPECT_EQ(body["imageBase64"], held->image_base64);
  EXPECT_EQ(held->width, 1600u);
  EXPECT_EQ(held->height, 1039u);

  ASSERT_EQ(turns().size(), 4u);
  EXPECT_EQ(turns()[2].content, "Screenshot question: what is\nthis error");
  EXPECT_EQ(turns()[3].content, "It is a stack trace.");

  const Json item = h.history().back();
  EXPECT_EQ(item["kind"], "assistant");
  // The history keeps the whole transcript, whereas the prompt is just the question taken from it.
  EXPECT_EQ(item["question"], transcript);
  EXPECT_EQ(item["text"], "It is a stack trace.");

  const Json card = overlay::assistant_answer_payload("what is\nthis error", "It is a stack trace.", transcript, false);
  // The card that was already up when the flow began. It comes back with "processing" in its
  // footer until the new answer replaces it.
  const Json old_card = overlay::assistant_answer_payload("q", "a", std::nullopt, false);
  // "show-overlay" and "assistant-answer-error" are in the filter but not in the expected list, so
  // this also proves that neither was sent.
  EXPECT_EQ(events_named({"assistant-answer-started", "hide-overlay", "assistant-answer", "assistant-footer-state",
                          "show-overlay", "assistant-answer-completed", "assistant-answer-error"}),
            (std::vector<std::string>{
                R"(assistant-answer-started {"prompt":"what is\nthis error"})",
                "hide-overlay null",
                // "processing" in the footer of the card shown again
                "assistant-answer " + util::to_json_text(old_card),
                "assistant-footer-state null",
                R"(assistant-footer-state "processing")",
                "assistant-answer " + util::to_json_text(card),
                "assistant-footer-state null",
                R"(assistant-answer-completed {"answer":"It is a stack trace.","prompt":"what is\nthis error"})",
            }));

  // Each expected line ends in a real newline, while the one inside the question is escaped, so
  // every entry stays on a single log line.
  for (const char* line : {"[hey-orvel-screenshot] Action detected\n",
                           "[hey-orvel-screenshot] Transcribed command: Hey Orvel, look at this, what is\\nthis error\n",
                           "[hey-orvel-screenshot] Question: what is\\nthis error\n",
                           "[hey-orvel-screenshot] Explicit question provided: true\n",
                           "[hey-orvel-screenshot] Answer: It is a stack trace.\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
  }
  EXPECT_NE(log.find("[hey-orvel-screenshot] Captured 1600x1039 " + std::to_string(held->byte_size) +
                     " bytes after compression\n"),
            std::string::npos)
      << log;
}

TEST_F(ScreenshotFlows, ScreenshotWithoutAQuestionIsKeptWithoutAsking) {
  const std::string transcript = "Hey Orvel look at this";
  // The false flag means that no question was spoken. The text beside it then serves as prompt,
  // answer and both turns, without the "Screenshot question: " prefix.
  answer_screenshot_question(context(), {"Screenshot captured.", false}, transcript, conversation, screenshot, 32000,
                             16000);

  EXPECT_TRUE(h.backend.requests_to("POST", std::string(kScreenshotPath)).empty());
  EXPECT_TRUE(managers::has_screenshot_context(screenshot));
  ASSERT_EQ(turns().size(), 2u);
  EXPECT_EQ(turns()[0].content, "Screenshot captured.");
  EXPECT_EQ(turns()[1].content, "Screenshot captured.");
  EXPECT_EQ(h.history().back()["question"], transcript);
  EXPECT_EQ(h.history().back()["text"], "Screenshot captured.");
  // With no earlier card to bring back, the overlay itself is shown in its "processing" state,
  // where the test above expects a footer state.
  EXPECT_EQ(events_named({"assistant-answer-started", "hide-overlay", "show-overlay", "assistant-answer",
                          "assistant-answer-completed"}),
            (std::vector<std::string>{
                R"(assistant-answer-started {"prompt":"Screenshot captured."})",
                "hide-overlay null",
                R"(show-overlay "processing")",
                "assistant-answer " + util::to_json_text(overlay::assistant_answer_payload(
                                          "Screenshot captured", "Screenshot captured.", transcript, false)),
                R"(assistant-answer-completed {"answer":"Screenshot captured.","prompt":"Screenshot captured."})",
            }));
}

// Neither a failed capture nor a failed question replaces the screenshot
// kept from before, nor touches the conversation or the history.
TEST_F(ScreenshotFlows, FailuresKeepTheOldScreenshot) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string error;
    std::string log_line;
  };
  // The backend error's log line has no closing newline because more text may follow the status.
  // An answer made of spaces alone counts as no answer.
  const std::vector<Case> cases = {
      {"no display", [this] { capture->set_failure(std::string(platform::kNoDisplayText)); },
       "No display was available for screenshot capture.",
       "[hey-orvel-screenshot] Capture failed: No display was available for screenshot capture.\n"},
      {"backend error", [this] { answer_vision(500, R"({"error":"down"})"); }, "Backend returned 500",
       "[hey-orvel-screenshot] Vision answer failed: Backend returned 500"},
      {"no answer", [this] { answer_vision(200, R"({"answer":"   "})"); },
       "Screenshot response did not include an answer",
       "[hey-orvel-screenshot] Vision answer failed: Screenshot response did not include an answer\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hold_screenshot("b2xk");
    // Set before arrange() so that the first row's failure is the setting that counts. The later
    // rows need a working capture again, or they would not get as far as the backend.
    capture->set_solid(640, 400, kBlue);
    c.arrange();
    // The harness lives through all rows, so history and events are compared with their counts
    // from just before the call.
    const auto history_before = h.history().size();
    const auto events_before = h.events().size();

    ::testing::internal::CaptureStderr();
    answer_screenshot_question(context(), {"why", true}, "look at this why", conversation, screenshot, 1, 16000);
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
    EXPECT_EQ(screenshot->get()->image_base64, "b2xk");
    EXPECT_TRUE(turns().empty());
    EXPECT_EQ(h.history().size(), history_before);
    const auto events = h.events();
    // The flow must add at least the error and the hide, which also makes the index of the second
    // to last event valid.
    ASSERT_GE(events.size(), events_before + 2);
    EXPECT_EQ(events.back(), "hide-overlay null");
    const std::string& error = events[events.size() - 2];
    // The closing quote is left out of the comparison, so the message may go on after the expected
    // text.
    EXPECT_EQ(error.rfind("assistant-answer-error \"" + c.error, 0), 0u) << error;
    h.backend.reset();
  }
}

TEST_F(ScreenshotFlows, FollowUpAsksAboutTheKeptScreenshot) {
  h.enter_follow_up(true);
  hold_screenshot("a2VwdA==");
  managers::push_conversation_turn(conversation, "Screenshot captured.", "Screenshot captured.");
  answer_vision(200, R"({"answer":"Because of the theme."})");

  answer_screenshot_follow_up(context(), "why is it red", "why is it red", conversation, screenshot, 16000, 16000);

  // A follow-up reuses the kept picture, so there is no pause, no capture and no hidden overlay.
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(capture->calls(), 0);
  const Json body = sent_body();
  EXPECT_EQ(body["prompt"], "why is it red");
  EXPECT_EQ(body["imageBase64"], "a2VwdA==");
  // One pushed turn makes two messages, the user's and the assistant's, and the new question is
  // not among them.
  EXPECT_EQ(body["messages"].size(), 2u);
  ASSERT_EQ(turns().size(), 4u);
  // The prefix differs from the "Screenshot question: " of a new capture, so the two kinds can be
  // told apart in the conversation.
  EXPECT_EQ(turns()[2].content, "Screenshot follow-up: why is it red");
  EXPECT_EQ(turns()[3].content, "Because of the theme.");
  EXPECT_EQ(screenshot->get()->image_base64, "a2VwdA==");
  EXPECT_EQ(h.history().back()["question"], "why is it red");
  // Here "processing" comes before the start event. "hide-overlay" is in the filter to prove that
  // the card stays up throughout.
  EXPECT_EQ(events_named({"assistant-answer-started", "assistant-footer-state", "assistant-answer-completed",
                          "hide-overlay"}),
            (std::vector<std::string>{
                // "processing" in the footer of the card shown again
                "assistant-footer-state null",
                R"(assistant-footer-state "processing")",
                R"(assistant-answer-started {"prompt":"why is it red"})",
                "assistant-footer-state null",
                R"(assistant-answer-completed {"answer":"Because of the theme.","prompt":"why is it red"})",
            }));
}

// A failed follow-up shows the last card again, or hides the overlay when
// there is none; a follow-up whose screenshot is gone does the same without
// asking, instead of leaving "processing" up.
TEST_F(ScreenshotFlows, FollowUpFailureOrMissingScreenshotLeavesNoProcessingState) {
  struct Case {
    std::string name;
    bool with_card;
    bool with_screenshot;
    std::string last_event;
  };
  const Json old_card = overlay::assistant_answer_payload("q", "a", std::nullopt, false);
  const std::vector<Case> cases = {
      {"failure with the card", true, true, "assistant-footer-state null"},
      {"failure without a card", false, true, "hide-overlay null"},
      {"screenshot gone with the card", true, false, "assistant-footer-state null"},
      {"screenshot gone without a card", false, false, "hide-overlay null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the last answer before follow-up mode is entered, or the second row would still find
    // the card of the first.
    h.overlay->clear_last_answer();
    h.enter_follow_up(c.with_card);
    managers::clear_screenshot_context(screenshot);
    if (c.with_screenshot) hold_screenshot("a2VwdA==");
    // Set for the rows without a screenshot too. There it must stay unused, which the empty
    // request list shows.
    answer_vision(502, "{}");
    // Events pile up over the rows and the setup may add its own, so those up to this point are
    // cut off below.
    const auto seen = h.events().size();

    ::testing::internal::CaptureStderr();
    answer_screenshot_follow_up(context(), "and now?", "and now?", conversation, screenshot, 1, 16000);
    const std::string log = ::testing::internal::GetCapturedStderr();

    auto events = h.events();
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(seen));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), c.last_event);
    if (c.with_card) {
      // Searches from the end for the card shown last. The brace in the prefix leaves out
      // "assistant-answer-error" and similar names.
      auto last_card = std::find_if(events.rbegin(), events.rend(),
                                    [](const std::string& e) { return e.rfind("assistant-answer {", 0) == 0; });
      ASSERT_NE(last_card, events.rend());
      EXPECT_EQ(*last_card, "assistant-answer " + util::to_json_text(old_card));
    }
    const bool errored = !events.empty() && std::any_of(events.begin(), events.end(), [](const std::string& e) {
      return e.rfind("assistant-answer-error \"Backend returned 502", 0) == 0;
    });
    // The error event, like the log line below, appears exactly when a screenshot was there to ask
    // about. When it is gone, the card returns or the overlay hides without an error.
    EXPECT_EQ(errored, c.with_screenshot);
    EXPECT_EQ(log.find("[hey-orvel-screenshot] Follow-up vision answer failed: Backend returned 502") !=
                  std::string::npos,
              c.with_screenshot)
        << log;
    if (!c.with_screenshot) {
      EXPECT_TRUE(h.backend.requests().empty());
      for (const auto& e : events) EXPECT_EQ(e.find("processing"), std::string::npos) << e;
    }
    // Neither a failed nor a skipped follow-up adds a turn, and this holds across the rows because
    // the cell is not emptied between them.
    EXPECT_TRUE(turns().empty());
    // The last two rows expect an empty request list although the first two each reach the
    // backend, so the fake has to start over for each row.
    h.backend.reset();
  }
}

TEST_F(ScreenshotFlows, ForgettingShowsTheClearedCard) {
  // This flow is handed the conversation but no screenshot cell, so it only reports the clearing
  // and cannot do it.
  report_screenshot_cleared(context(), "forget the screenshot", conversation, 16000, 16000);

  EXPECT_TRUE(h.backend.requests().empty());
  ASSERT_EQ(turns().size(), 2u);
  // The spoken words go into the conversation unchanged, without a screenshot prefix.
  EXPECT_EQ(turns()[0].content, "forget the screenshot");
  EXPECT_EQ(turns()[1].content, "Screenshot context cleared.");
  EXPECT_EQ(h.history().back()["question"], "forget the screenshot");
  EXPECT_EQ(h.history().back()["text"], "Screenshot context cleared.");
  // "assistant-answer-started" is in the filter but not expected: the reply is fixed, so the card
  // goes straight to its finished state.
  EXPECT_EQ(events_named({"assistant-answer-started", "assistant-answer", "assistant-answer-completed"}),
            (std::vector<std::string>{
                "assistant-answer " + util::to_json_text(overlay::assistant_answer_payload(
                                          "forget the screenshot", "Screenshot context cleared.", std::nullopt, false)),
                R"(assistant-answer-completed {"answer":"Screenshot context cleared.","prompt":"forget the screenshot"})",
            }));
}

}  // namespace
}  // namespace talvero::pipeline::testing
