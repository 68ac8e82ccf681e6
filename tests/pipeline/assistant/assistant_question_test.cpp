// The assistant's two backend questions against the fake backend.

#include "pipeline/assistant/assistant_question.h"

#include <gtest/gtest.h>

#include "assistant_test_support.h"

namespace talvero::pipeline {
namespace {

using talvero::testing::FakeAnswer;
using util::Json;
using namespace testing;

// The two requests report an unreadable answer in different words, so the table can't hold this
// text itself.
const std::string kNoAnswer = "Assistant response did not include an answer";
const std::string kNoScreenshotAnswer = "Screenshot response did not include an answer";

// An empty expected text with ok false stands for the request's own "did not include an answer"
// error; any other text must match for both requests.
struct AnswerCase {
  FakeAnswer answer;
  std::string expected;  // the answer, or the error text
  bool ok;
};

TEST(AssistantQuestion, ReadsTheAnswerOfBothRequests) {
  // An answer is trimmed, and one that is blank, missing, not a string or not inside an object
  // counts as absent even with status 200. For a failing status the error combines the status line
  // with the body's "error" field.
  const std::vector<AnswerCase> cases = {
      {FakeAnswer(200, R"({"answer":"  Paris.\n","other":1})"), "Paris.", true},
      {FakeAnswer(200, R"({"answer":"   "})"), "", false},
      {FakeAnswer(200, R"({"reply":"Paris"})"), "", false},
      {FakeAnswer(200, R"({"answer":3})"), "", false},
      {FakeAnswer(200, R"(["Paris"])"), "", false},
      {FakeAnswer(500, R"({"error":"down"})"), "Backend returned 500 Internal Server Error: down", false},
  };
  const managers::ScreenshotContext screenshot{"QUJD", "image/jpeg", 3, 2, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.body);
    // A new harness for each case keeps the scripted answers and the conversation from carrying
    // over.
    AssistantHarness h;
    h.backend.answer("POST", "/cloud/assistant", c.answer);
    h.backend.answer("POST", "/cloud/assistant/screenshot", c.answer);
    auto plain = ask_assistant(h.context(), "capital?", h.conversation);
    auto about_screen = ask_screenshot_question(h.context(), "capital?", screenshot, h.conversation);
    ASSERT_EQ(bool(plain), c.ok);
    ASSERT_EQ(bool(about_screen), c.ok);
    if (c.ok) {
      EXPECT_EQ(plain.value(), c.expected);
      EXPECT_EQ(about_screen.value(), c.expected);
    } else {
      const bool read_failed = c.expected.empty();
      EXPECT_EQ(plain.error(), read_failed ? kNoAnswer : c.expected);
      EXPECT_EQ(about_screen.error(), read_failed ? kNoScreenshotAnswer : c.expected);
    }
    EXPECT_TRUE(h.conversation->get().empty());  // neither request writes the conversation
  }
}

TEST(AssistantQuestion, Bodies) {
  AssistantHarness h;
  h.backend.answer("POST", "/cloud/assistant", FakeAnswer(200, R"({"answer":"ok"})"));
  h.backend.answer("POST", "/cloud/assistant/screenshot", FakeAnswer(200, R"({"answer":"ok"})"));
  // One turn becomes two messages, the user's and the assistant's. The question being asked
  // travels as the prompt and is not repeated among the messages.
  managers::push_conversation_turn(h.conversation, "q1", "a1");
  const Json messages = Json::array({{{"role", "user"}, {"content", "q1"}}, {{"role", "assistant"}, {"content", "a1"}}});

  // Only a JSON boolean true turns web search on.
  for (const auto& [setting, sent] : std::vector<std::pair<Json, bool>>{{true, true}, {false, false}, {"true", false}}) {
    h.set_setting("/assistantWebSearchEnabled", setting);
    // Asking leaves the conversation alone, so the same messages are expected in all three rounds.
    ASSERT_TRUE(ask_assistant(h.context(), "q2", h.conversation));
    EXPECT_EQ(h.last_body("/cloud/assistant"),
              (Json{{"prompt", "q2"}, {"messages", messages}, {"webSearchEnabled", sent}}))
        << setting.dump();
  }

  ASSERT_TRUE(ask_screenshot_question(h.context(), "what is red?", {"QUJD", "image/jpeg", 3, 2, 1}, h.conversation));
  // The comparison covers the whole body, so it also shows that a screenshot question carries no
  // web search flag.
  EXPECT_EQ(h.last_body("/cloud/assistant/screenshot"),
            (Json{{"prompt", "what is red?"}, {"imageBase64", "QUJD"}, {"mimeType", "image/jpeg"}, {"messages", messages}}));
  // Covers the three plain requests and the screenshot one.
  for (const auto& request : h.backend.requests()) EXPECT_EQ(request.header("Authorization"), "Bearer tok");
}

TEST(AssistantQuestion, SignedOutSendsNothing) {
  AssistantHarness h;
  // Both tokens are cleared, and the question then fails locally before a request reaches the
  // backend.
  h.session->access_token.set(std::nullopt);
  h.session->refresh_token.set(std::nullopt);
  auto answer = ask_assistant(h.context(), "q", h.conversation);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "No active session found.");
  EXPECT_TRUE(h.backend.requests().empty());
}

TEST(AssistantQuestion, HistoryItemOfAnExchange) {
  AssistantHarness h;
  // The answer comes before the question in the arguments. The duration is samples over rate:
  // 32000 / 16000 = 2.0 seconds.
  save_assistant_history_item(h.context(), "Screenshot context cleared.", "forget the screenshot", 32000, 16000);
  const Json history = h.history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["text"], "Screenshot context cleared.");
  EXPECT_EQ(history[0]["kind"], "assistant");
  EXPECT_EQ(history[0]["question"], "forget the screenshot");
  EXPECT_EQ(history[0]["duration"], 2.0);
}

}  // namespace
}  // namespace talvero::pipeline
