// The rewrite of the selected text with the fake clipboard, the fake key
// sender playing the focused application, and the fake backend.

#include "pipeline/assistant/selection_rewrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "assistant_test_support.h"
#include "pipeline/assistant/selection_copy.h"

namespace talvero::pipeline {
namespace {

using talvero::testing::FakeAnswer;
using util::Json;
using namespace testing;
using namespace std::chrono_literals;

using Step = platform::fake::FakeKeySender::Step;

// The manual clock's wall time, 2026-01-01T00:00:00Z, in nanoseconds.
const std::string kMarker = selection_marker(1767225600000000000ull);
// What the fake key sender records for one copy shortcut in the ordinary style. The refused C
// click expects this same list, so the recording includes a step that fails, and the modifier is
// released even then.
const std::vector<std::string> kCopyKeys{"open", "press Modifier", "click C", "release Modifier"};
const std::vector<std::string> kPasteKeys{"open", "press Modifier", "click V", "release Modifier"};
// The prompt that the started and completed events carry: the edit phrase, a space and the
// instructions, without the comma of the transcribed command. With empty instructions it is just
// "edit this", as the log test below checks.
const std::string kPrompt = "edit this make it shorter";
const std::string kInserted = "text-inserted null";

std::string copied_notice(const std::string& message) {
  return event_line("text-copied-to-clipboard", Json{{"message", message}});
}

// The focused application answers Control+C by putting `selection` on the clipboard.
void selects(AssistantHarness& h, const std::string& selection) {
  // The text arrives while C is being clicked, after the flow has put its marker on the clipboard,
  // so the first poll already sees a change and one 50 ms sleep is expected. `selection` is
  // captured by value because the handler runs after this function has returned, when a temporary
  // string passed in would be gone. Text set this way is not part of the clipboard writes the
  // cases expect.
  h.keys->on_click(platform::ShortcutKey::C, [&h, selection] { h.clipboard->set_text(selection); });
}
// `body` is the raw JSON of a 200 answer, so a case can send padding, blank text or escapes
// exactly as the backend would.
void improves_to(AssistantHarness& h, const std::string& body) {
  h.backend.answer("POST", "/cloud/improve-selection", FakeAnswer(200, body));
}

// Keeps the stderr lines that start with the improve tag and cuts the tag off. The tag with its
// trailing space is 20 characters long, so the number passed to `substr` has to change together
// with the literal.
std::vector<std::string> improve_log(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("[hey-orvel-improve] ", 0) == 0) lines.push_back(line.substr(20));
  }
  return lines;
}

// One row of the table: `arrange` prepares the fakes, the other fields say what must be seen
// afterwards. Leaving out a list means that nothing of that kind may happen, while leaving out
// `log_tail` skips the log check. The designated initializers below must follow the order of these
// fields.
struct RewriteCase {
  std::string name;
  std::function<void(AssistantHarness&)> arrange;
  std::vector<std::string> events = {};  // after "processing" and `assistant-answer-started`
  std::vector<std::string> keys = {};
  std::vector<std::chrono::milliseconds> sleeps = {};
  std::vector<std::string> clipboard_writes = {};  // before the insertion's own clipboard restore
  std::optional<std::string> log_tail = std::nullopt;  // the last improve log line
  // False is an expectation too: the table then requires that no improve request reached the
  // backend.
  bool requested = false;
};

std::vector<RewriteCase> cases() {
  // The longest wait for a selection: ten polls of 50 ms, half a second in all. A case expects it
  // when the marker is never replaced.
  const std::vector<std::chrono::milliseconds> ten_polls(10, 50ms);
  const std::string no_selection = answer_error("No text was selected.");
  return {
      {.name = "selection rewritten and pasted over itself",
       .arrange = [](AssistantHarness& h) { selects(h, "Some text"), improves_to(h, R"({"improved":" Short.\n"})"); },
       .events = {event_line("transcription-completed", Json("Short.")), kInserted, completed_answer(kPrompt, "Short."),
                  kHideOverlay},
       .keys = {"open", "press Modifier", "click C", "release Modifier", "open", "press Modifier", "click V",
                "release Modifier"},
       .sleeps = {50ms},
       .clipboard_writes = {kMarker, "PREV", "Short."},
       .log_tail = "Replacement text: Short.",
       .requested = true},
      {.name = "in a terminal the copy and paste keys take Shift (Control+C would interrupt)",
       .arrange =
           [](AssistantHarness& h) {
             // Set before the flow starts, because the style decides both shortcuts: Shift goes
             // down after the modifier and comes up before it, around C and again around V.
             h.keys->set_focused_style(platform::PasteStyle::Terminal);
             selects(h, "Some text"), improves_to(h, R"({"improved":"Short."})");
           },
       .events = {event_line("transcription-completed", Json("Short.")), kInserted, completed_answer(kPrompt, "Short."),
                  kHideOverlay},
       .keys = {"open", "press Modifier", "press Shift", "click C", "release Shift", "release Modifier", "open",
                "press Modifier", "press Shift", "click V", "release Shift", "release Modifier"},
       .sleeps = {50ms},
       .clipboard_writes = {kMarker, "PREV", "Short."},
       .requested = true},
      {.name = "in xterm the selection is read from the primary selection, and no copy key is sent",
       .arrange =
           [](AssistantHarness& h) {
             // This style reads the selection without touching the clipboard, so no marker is
             // written, nothing is polled and "PREV" need not be put back first. The single write
             // expected is the replacement, pasted with Shift+Insert.
             h.keys->set_focused_style(platform::PasteStyle::PrimarySelection);
             h.clipboard->set_primary_text("Some text");
             improves_to(h, R"({"improved":"Short."})");
           },
       .events = {event_line("transcription-completed", Json("Short.")), kInserted, completed_answer(kPrompt, "Short."),
                  kHideOverlay},
       .keys = {"open", "press Shift", "click Insert", "release Shift"},
       .clipboard_writes = {"Short."},
       .requested = true},
      {.name = "nothing selected: the marker stays for all ten polls",
       .arrange = [](AssistantHarness&) {},
       .events = {no_selection, kHideOverlay},
       .keys = kCopyKeys,
       .sleeps = ten_polls,
       .clipboard_writes = {kMarker, "PREV"},
       .log_tail = "Selected text: <none>"},
      {.name = "a selection of spaces is no selection",
       .arrange = [](AssistantHarness& h) { selects(h, "  \n "); },
       .events = {no_selection, kHideOverlay},
       .keys = kCopyKeys,
       .sleeps = {50ms},
       .clipboard_writes = {kMarker, "PREV"},
       .log_tail = "Selected text: <none>"},
      {.name = "an application that clears the clipboard ends the polling",
       .arrange = [](AssistantHarness& h) {
         // The marker is gone but no text took its place. The change ends the polling after one
         // sleep, and the missing text still counts as no selection.
         h.keys->on_click(platform::ShortcutKey::C, [&h] { h.clipboard->set_non_text(); });
       },
       .events = {no_selection, kHideOverlay},
       .keys = kCopyKeys,
       .sleeps = {50ms},
       .clipboard_writes = {kMarker, "PREV"}},
      {.name = "a clipboard that held no text gets an empty text back",
       .arrange = [](AssistantHarness& h) { h.clipboard->set_non_text(); },
       .events = {no_selection, kHideOverlay},
       .keys = kCopyKeys,
       .sleeps = ten_polls,
       .clipboard_writes = {kMarker, ""}},
      {.name = "keys cannot be posted: the clipboard is given back",
       .arrange = [](AssistantHarness& h) { h.keys->fail(Step::Open, "no XTEST"); },
       .events = {answer_error("Could not read selected text: no XTEST"), kHideOverlay},
       .keys = {"open"},
       .clipboard_writes = {kMarker, "PREV"},
       .log_tail = "Failed to read selected text: no XTEST"},
      {.name = "a refused C key still releases Control",
       .arrange = [](AssistantHarness& h) { h.keys->fail(Step::Click, "refused"); },
       .events = {answer_error("Could not read selected text: Copy shortcut failed: refused"), kHideOverlay},
       .keys = kCopyKeys,
       .clipboard_writes = {kMarker, "PREV"}},
      {.name = "no clipboard on this system",
       .arrange = [](AssistantHarness& h) { h.clipboard->set_absent(true); },
       .events = {answer_error("Could not read selected text: The selected clipboard is not supported with the "
                               "current system configuration."),
                  kHideOverlay}},
      {.name = "an answer without replacement text",
       .arrange = [](AssistantHarness& h) { selects(h, "Some text"), improves_to(h, R"({"improved":"   "})"); },
       .events = {answer_error("Improvement response did not include replacement text"), kHideOverlay},
       .keys = kCopyKeys,
       .sleeps = {50ms},
       .clipboard_writes = {kMarker, "PREV"},
       .log_tail = "Improvement failed: Improvement response did not include replacement text",
       .requested = true},
      {.name = "a failing request",
       .arrange =
           [](AssistantHarness& h) {
             // The selection must succeed here, otherwise the flow would stop before it sends the
             // request. The expected message joins the status line with the `error` field of the
             // body, and the clipboard already holds "PREV" again by then.
             selects(h, "Some text");
             h.backend.answer("POST", "/cloud/improve-selection", FakeAnswer(500, R"({"error":"down"})"));
           },
       .events = {answer_error("Backend returned 500 Internal Server Error: down"), kHideOverlay},
       .keys = kCopyKeys,
       .sleeps = {50ms},
       .clipboard_writes = {kMarker, "PREV"},
       .requested = true},
      {.name = "the paste fails: the text is left on the clipboard with the notice",
       .arrange =
           [](AssistantHarness& h) {
             // The failure is armed inside the C click, when the copy has already opened the key
             // sender. That first "open" therefore works and the second one, for the paste, fails.
             // "Short." is expected twice among the writes and stays there last; its 6 characters
             // give the count in the first notice.
             h.keys->on_click(platform::ShortcutKey::C, [&h] {
               h.clipboard->set_text("Some text");
               h.keys->fail(Step::Open, "keys gone");
             });
             improves_to(h, R"({"improved":"Short."})");
           },
       .events = {event_line("transcription-completed", Json("Short.")), copied_notice("6 characters copied"),
                  copied_notice("Failed to insert text, text is copied to clipboard."),
                  copied_notice("Failed to replace selected text, improved text is copied to clipboard."),
                  completed_answer(kPrompt, "Short."), kHideOverlay},
       .keys = {"open", "press Modifier", "click C", "release Modifier", "open"},
       .sleeps = {50ms},
       .clipboard_writes = {kMarker, "PREV", "Short.", "Short."},
       .requested = true},
      // The notice would claim a copy that did not happen.
      {.name = "the paste and the copy fail: no notice",
       .arrange =
           [](AssistantHarness& h) {
             // Writes are refused from the C click on, after the marker was written. The marker is
             // thus the one write recorded: neither "PREV" nor "Short." gets through, and no paste
             // keys follow.
             h.keys->on_click(platform::ShortcutKey::C, [&h] {
               h.clipboard->set_text("Some text");
               h.clipboard->refuse_writes("locked");
             });
             improves_to(h, R"({"improved":"Short."})");
           },
       .events = {event_line("transcription-completed", Json("Short.")),
                  event_line("processing-error",
                             Json("Failed to copy text: Unknown error while interacting with the clipboard: locked")),
                  completed_answer(kPrompt, "Short."), kHideOverlay},
       .keys = kCopyKeys,
       .sleeps = {50ms},
       .clipboard_writes = {kMarker},
       .requested = true},
  };
}

TEST(SelectionRewrite, Table) {
  for (const RewriteCase& c : cases()) {
    SCOPED_TRACE(c.name);
    AssistantHarness h;
    // Set before `arrange`, so that a case can replace it with a clipboard that holds no text or
    // is absent. "PREV" in the expected writes is therefore the flow giving the clipboard back,
    // not this line.
    h.clipboard->set_text("PREV");
    c.arrange(h);
    ::testing::internal::CaptureStderr();
    improve_selected_text(h.context(), "make it shorter", "Hey Orvel, edit this, make it shorter");
    // Ends the capture begun just before the call; it has to come before the next case starts its
    // own.
    const auto log = improve_log(::testing::internal::GetCapturedStderr());

    std::vector<std::string> expected{kShowProcessing, started(kPrompt)};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(h.events(), expected);
    EXPECT_EQ(h.keys->posted(), c.keys);
    EXPECT_EQ(h.sleeps, c.sleeps);
    EXPECT_EQ(h.clipboard->writes(), c.clipboard_writes);
    if (c.log_tail) {
      // An assertion rather than an expectation, since `back()` on an empty log is undefined. A
      // failure here leaves the whole test, so the remaining cases do not run.
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back(), *c.log_tail);
    }
    const auto sent = h.backend.requests_to("POST", "/cloud/improve-selection");
    // Guards `sent[0]` below in the same way.
    ASSERT_EQ(sent.size(), c.requested ? 1u : 0u);
    if (c.requested) {
      EXPECT_EQ(util::parse_json(sent[0].body).value(), (Json{{"text", "Some text"}, {"instructions", "make it shorter"}}));
      EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok");
    }
  }
}

TEST(SelectionRewrite, LogsAndTheSelectionsOwnLines) {
  AssistantHarness h;
  h.clipboard->set_text("PREV");
  // Outer spaces and an inner line break, to show that the log gets the trimmed text with the
  // break written as a backslash and an n, which keeps one log entry on one line.
  selects(h, "  line one\nline two ");
  improves_to(h, R"({"improved":"One\nTwo"})");
  ::testing::internal::CaptureStderr();
  improve_selected_text(h.context(), "", "Hey Orvel edit this");
  const auto log = improve_log(::testing::internal::GetCapturedStderr());
  EXPECT_EQ(log, (std::vector<std::string>{"Action detected", "Transcribed command: Hey Orvel edit this",
                                           "Parsed prompt: edit this", "Edit instructions: default improve",
                                           "Selected text received: line one\\nline two",
                                           "Original selected text: line one\\nline two",
                                           "Replacement text: One\\nTwo"}));
  // Empty instructions are sent as they are; the pasted text is one line without a trailing space.
  EXPECT_EQ(h.last_body("/cloud/improve-selection")["instructions"], "");
  // The line break of "One\nTwo" becomes a space in the pasted text, although the log above keeps
  // it in escaped form.
  EXPECT_EQ(h.clipboard->writes().back(), "One Two");
  EXPECT_EQ(h.events().at(1), started("edit this"));
}

// In follow-up mode the flow ends by showing the answer card again.
TEST(SelectionRewrite, FollowUpEndsWithTheCard) {
  AssistantHarness h;
  // No selection is arranged, so the card has to come back even when the rewrite ends without a
  // result.
  h.enter_follow_up(true);
  improve_selected_text(h.context(), "", "edit this");
  auto events = h.events();
  // Both `events[2]` and `events.end() - 3` need at least three events.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[2], kFooterProcessing);
  EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
            (std::vector<std::string>{kEarlierCard, kFooterEmpty, kFooterEmpty}));
  // Hiding the overlay would take the answer card away, so the event that ends the table's cases
  // must not occur here.
  EXPECT_EQ(std::count(events.begin(), events.end(), kHideOverlay), 0);
}

}  // namespace
}  // namespace talvero::pipeline
