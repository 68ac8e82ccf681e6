// Text insertion on the headless application, called from a thread of the
// test as the pipeline's worker calls it: the fake clipboard checks that
// every clipboard call ran on the main thread, the fake key sender records
// the posted keys (and plays the focused application taking the pasted
// text), and the manual clock moves the delayed restore.

#include "pipeline/insertion/text_insertion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/headless/fake_page.h"
#include "framework/test_app.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_key_sender.h"
#include "util/unicode.h"

namespace talvero::pipeline {
namespace {

using namespace std::chrono_literals;
using platform::fake::FakeClipboard;
using platform::fake::FakeKeySender;
using util::Json;
using Step = FakeKeySender::Step;

const std::vector<std::string> kPasteKeys = {"open", "press Modifier", "click V", "release Modifier"};

struct Event {
  std::string name;
  Json payload;
  bool operator==(const Event&) const = default;
};

void PrintTo(const Event& event, std::ostream* out) { *out << event.name << " " << event.payload.dump(); }

Event copied(const std::string& message) { return {"text-copied-to-clipboard", Json{{"message", message}}}; }
Event copy_error(const std::string& message) { return {"processing-error", Json(message)}; }
const Event kInserted{"text-inserted", nullptr};
const Event kInsertFailedNotice = copied("Failed to insert text, text is copied to clipboard.");

TEST(NormalizeInsertText, JoinsWhiteSpaceRunsAndDropsControls) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\t\n\nb", "a b"},
      {"a\vb", "ab"},  // removed, not turned into a space
      {"a\fb\bc", "abc"},
      {std::string("a\0b", 3), "ab"},
      {"a \v b", "a b"},
      {" \t\r\n\v ", ""},
      {"", ""},
      {std::string("\0 a \0", 5), "a"},
      {"  hello   world  ", "hello world"},
      {"x\r\ny", "x y"},
      {"a\u00A0\u2003\u3000b", "a b"},  // Unicode white space
      {"\u2029caf\u00E9\u202F", "caf\u00E9"},
      {"a\xFF  b", "a\xFF b"},  // invalid bytes are kept as they are
      {"\u00FCber  \u00E4", "\u00FCber \u00E4"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(normalize_insert_text(input), expected) << Json(util::to_utf8_lossy(input)).dump();
  }
}

class TextInsertion : public ::testing::Test {
 protected:
  void SetUp() override {
    app.start();
    page = std::make_unique<framework::headless::FakePage>(app.backend, "main");
    clipboard->check_thread([handle = app.handle()] { return handle.is_main_thread(); });
    context.app = app.handle();
    context.clipboard = clipboard;
    context.keys = keys;
  }
  void TearDown() override { EXPECT_EQ(clipboard->off_main_calls(), 0) << "a clipboard call ran off the main thread"; }

  std::vector<Event> events() {
    app.backend->drain();
    std::vector<Event> out;
    for (auto& event : page->received_events()) out.push_back({event.event, event.payload});
    return out;
  }
  void advance(std::chrono::milliseconds by) { app.backend->advance_time(by); }

  framework::testing::TestApp app;
  std::unique_ptr<framework::headless::FakePage> page;
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::shared_ptr<FakeKeySender> keys = std::make_shared<FakeKeySender>();
  PipelineContext context;
};

// The user's text must not come back before the focused application has
// taken the pasted one: a slow application would paste the user's text.
TEST_F(TextInsertion, PreviousTextComesBackOnceTheApplicationTookThePastedText) {
  clipboard->set_text("before");
  ASSERT_TRUE(paste_text(context, "hello"));
  EXPECT_EQ(keys->posted(), kPasteKeys);
  advance(2s);  // a slow application has not asked yet
  EXPECT_EQ(clipboard->text(), "hello");
  clipboard->hand_out();
  advance(99ms);
  EXPECT_EQ(clipboard->text(), "hello");
  advance(1ms);
  EXPECT_EQ(clipboard->text(), "before");
  // An application that asks while the chord is still being posted.
  keys->on_click(platform::ShortcutKey::V, [&] { clipboard->hand_out(); });
  ASSERT_TRUE(paste_text(context, "again"));
  advance(100ms);
  EXPECT_EQ(clipboard->text(), "before");
  advance(5s);
  EXPECT_EQ(clipboard->writes(), (std::vector<std::string>{"hello", "before", "again", "before"}));
  EXPECT_EQ(app.backend->pending_timers(), 0u);
}

TEST_F(TextInsertion, AnApplicationThatNeverAsksGetsThePreviousTextBackAfterTheBound) {
  clipboard->set_text("before");
  ASSERT_TRUE(paste_text(context, "hello"));
  advance(2999ms);
  EXPECT_EQ(clipboard->text(), "hello");
  advance(1ms);
  EXPECT_EQ(clipboard->text(), "before");
  clipboard->hand_out();  // a late request changes nothing
  advance(1s);
  EXPECT_EQ(clipboard->writes(), (std::vector<std::string>{"hello", "before"}));
}

TEST_F(TextInsertion, RestoreLeavesWhatReplacedThePastedText) {
  struct Case {
    std::string name;
    std::function<void()> before;   // the clipboard before the paste
    std::function<void()> meanwhile;  // before the restore
    std::optional<std::string> after;
    bool non_text_after;
  };
  const std::vector<Case> cases = {
      {"image only before: never restored", [&] { clipboard->set_non_text(); }, [] {}, "hello", false},
      {"nothing before: never restored", [] {}, [] {}, "hello", false},
      {"user copied text", [&] { clipboard->set_text("before"); }, [&] { clipboard->set_text("user"); }, "user",
       false},
      {"user copied an image", [&] { clipboard->set_text("before"); }, [&] { clipboard->set_non_text(); },
       std::nullopt, true},
      {"our own copy of the same text", [&] { clipboard->set_text("before"); },
       [&] { ASSERT_TRUE(set_pasteboard_text(context, "hello")); }, "hello", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clipboard = std::make_shared<FakeClipboard>();
    context.clipboard = clipboard;
    c.before();
    ASSERT_TRUE(paste_text(context, "hello"));
    c.meanwhile();
    clipboard->hand_out();
    advance(4s);
    EXPECT_EQ(clipboard->text(), c.after);
    EXPECT_EQ(clipboard->holds_non_text(), c.non_text_after);
  }
}

// The user's text from before the first paste must come back, and the first
// restore must not write anything (it would paste stale text into a window);
// the same for the primary selection that xterm pastes.
TEST_F(TextInsertion, TwoQuickPastesBringBackTheUsersText) {
  struct Case {
    platform::PasteStyle style;
    std::string first, second;
  };
  for (const auto& c : {Case{platform::PasteStyle::Standard, "one", "two"},
                        Case{platform::PasteStyle::Standard, "same", "same"},
                        Case{platform::PasteStyle::PrimarySelection, "one", "two"}}) {
    SCOPED_TRACE(c.first + " then " + c.second);
    clipboard = std::make_shared<FakeClipboard>();
    context.clipboard = clipboard;
    keys->set_focused_style(c.style);
    clipboard->set_text("user's text");
    clipboard->set_primary_text("user's selection");
    ASSERT_TRUE(paste_text(context, c.first));
    advance(100ms);
    ASSERT_TRUE(paste_text(context, c.second));
    advance(2950ms);  // the first restore's bound has passed
    EXPECT_EQ(clipboard->text(), c.second);
    advance(100ms);  // the second one's
    EXPECT_EQ(clipboard->text(), "user's text");
    EXPECT_EQ(clipboard->primary_text(), "user's selection");
    EXPECT_EQ(clipboard->writes(), (std::vector<std::string>{c.first, c.second, "user's text"}));
  }
}

// At exit the pending restore runs at once, before the clipboard goes to the
// desktop's clipboard manager; a text the user copied meanwhile stays.
TEST_F(TextInsertion, ExitBringsBackThePendingRestoreFirst) {
  for (const bool user_copied : {false, true}) {
    SCOPED_TRACE(user_copied ? "user copied meanwhile" : "pending");
    clipboard = std::make_shared<FakeClipboard>();
    context.clipboard = clipboard;
    clipboard->set_text("before");
    ASSERT_TRUE(paste_text(context, "hello"));
    if (user_copied) clipboard->set_text("user");
    ASSERT_TRUE(app.handle().run_on_main_sync([&] { restore_before_exit(*clipboard, *context.paste_restore); }));
    EXPECT_EQ(clipboard->text(), user_copied ? "user" : "before");
    EXPECT_EQ(clipboard->handed_to_manager(), 1);
    advance(5s);  // the restore ran: its timer writes nothing
    EXPECT_EQ(clipboard->text(), user_copied ? "user" : "before");
  }
}

TEST_F(TextInsertion, PasteOfNothingTouchesNothing) {
  clipboard->set_text("before");
  ASSERT_TRUE(paste_text(context, ""));
  EXPECT_TRUE(keys->posted().empty());
  EXPECT_TRUE(clipboard->writes().empty());
}

TEST_F(TextInsertion, CopyCountsCharactersAndReportsFailure) {
  EXPECT_EQ(copy_text_to_clipboard(context, "\u00E4\u00F6\u20AC"), (Json{{"success", true}}));
  EXPECT_EQ(clipboard->text(), "\u00E4\u00F6\u20AC");
  clipboard->refuse_writes("refused");
  const std::string failure = "Failed to copy text: Unknown error while interacting with the clipboard: refused";
  EXPECT_EQ(copy_text_to_clipboard(context, "x"), (Json{{"success", false}, {"message", failure}}));
  EXPECT_EQ(events(), (std::vector<Event>{copied("3 characters copied"), copy_error(failure)}));
  EXPECT_TRUE(keys->posted().empty());
}

// The failures of a paste, through insert_text_with_fallback: the given
// text (not normalised) is copied, and the notice follows only a copy that
// worked.
TEST_F(TextInsertion, InsertWithFallbackFailureTable) {
  const std::string given = " hi  there\n";  // 11 characters; pasted as "hi there"
  const std::string not_supported = std::string(platform::kClipboardNotSupportedText);
  const std::string no_permission = std::string(platform::kNoInputPermissionText);
  const std::string refused = "Unknown error while interacting with the clipboard: refused";
  const auto insert_failed = [](const std::string& error) {
    return Json{{"success", false}, {"message", "Failed to insert text, text is copied to clipboard. (" + error + ")"}};
  };
  const auto copy_failed = [](const std::string& error) {
    return Json{{"success", false}, {"message", "Failed to copy text: " + error}};
  };
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::vector<std::string> keys;
    Json answer;
    std::vector<Event> events;
    std::optional<std::string> clipboard_after;
  };
  const std::vector<Case> cases = {
      {"pasted", [] {}, kPasteKeys, Json{{"success", true}, {"message", "Text inserted"}}, {kInserted}, "hi there"},
      {"no clipboard", [&] { clipboard->set_absent(true); }, {}, copy_failed(not_supported),
       {copy_error("Failed to copy text: " + not_supported)}, "before"},
      {"write refused", [&] { clipboard->refuse_writes("refused"); }, {}, copy_failed(refused),
       {copy_error("Failed to copy text: " + refused)}, "before"},
      {"no key sender", [&] { context.keys = nullptr; }, {}, insert_failed(no_permission),
       {copied("11 characters copied"), kInsertFailedNotice}, given},
      {"keys cannot be posted", [&] { keys->fail(Step::Open, no_permission); }, {"open"},
       insert_failed(no_permission), {copied("11 characters copied"), kInsertFailedNotice}, given},
      {"modifier press fails", [&] { keys->fail(Step::Press, "pressed no key"); }, {"open", "press Modifier"},
       insert_failed("pressed no key"), {copied("11 characters copied"), kInsertFailedNotice}, given},
      {"V click fails", [&] { keys->fail(Step::Click, "no click"); }, kPasteKeys,
       insert_failed("Paste shortcut failed: no click"), {copied("11 characters copied"), kInsertFailedNotice},
       given},
      {"modifier release fails", [&] { keys->fail(Step::Release, "no release"); }, kPasteKeys,
       insert_failed("Paste shortcut failed: no release"), {copied("11 characters copied"), kInsertFailedNotice},
       given},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clipboard = std::make_shared<FakeClipboard>();
    keys = std::make_shared<FakeKeySender>();
    clipboard->check_thread([handle = app.handle()] { return handle.is_main_thread(); });
    context.clipboard = clipboard;
    context.keys = keys;
    clipboard->set_text("before");
    c.arrange();
    const std::size_t seen = events().size();

    EXPECT_EQ(insert_text_with_fallback(context, given), c.answer);
    EXPECT_EQ(keys->posted(), c.keys);
    auto all = events();
    EXPECT_EQ(std::vector<Event>(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end()), c.events);
    if (c.answer["success"] == true) continue;
    advance(4s);  // a failed paste restores nothing
    clipboard->set_absent(false);
    EXPECT_EQ(clipboard->text(), c.clipboard_after);
  }
}

// A terminal gets its own paste keys (Control+V would insert a literal ^V)
// and text without the control characters that would drive it; xterm
// pastes the primary selection, which is given back like the clipboard.
TEST_F(TextInsertion, TerminalsGetTheirPasteKeysAndNoControlCharacters) {
  const std::string text = "ls\x1b[31m\a -l\tx\u009bz\x7f\r\n";
  const std::string stripped = "ls[31m -l\txz";
  struct Case {
    platform::PasteStyle style;
    std::vector<std::string> keys;
    std::optional<std::string> primary_while_pasted;
  };
  const std::vector<Case> cases = {
      {platform::PasteStyle::Terminal,
       {"open", "press Modifier", "press Shift", "click V", "release Shift", "release Modifier"},
       "selected before"},
      {platform::PasteStyle::PrimarySelection, {"open", "press Shift", "click Insert", "release Shift"}, stripped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    keys->clear();
    keys->set_focused_style(c.style);
    clipboard->set_text("before");
    clipboard->set_primary_text("selected before");

    ASSERT_TRUE(paste_text(context, text));
    EXPECT_EQ(keys->posted(), c.keys);
    EXPECT_EQ(clipboard->text(), stripped);
    EXPECT_EQ(clipboard->primary_text(), c.primary_while_pasted);
    advance(3s);
    EXPECT_EQ(clipboard->text(), "before");
    EXPECT_EQ(clipboard->primary_text(), "selected before");
  }
}

TEST_F(TextInsertion, OtherApplicationsGetTheTextAsItIs) {
  const std::string text = "a\x1b[1mb";
  ASSERT_TRUE(paste_text(context, text));
  EXPECT_EQ(clipboard->text(), text);
  EXPECT_EQ(keys->posted(), kPasteKeys);
}

TEST_F(TextInsertion, PipelineInsertionAddsOneSpace) {
  insert_pipeline_text(context, "  hello\n\nworld ");
  EXPECT_EQ(clipboard->writes(), std::vector<std::string>{"hello world "});
  EXPECT_EQ(keys->posted(), kPasteKeys);
  EXPECT_EQ(events(), std::vector<Event>{kInserted});
}

TEST_F(TextInsertion, PipelineTextThatNormalisesToNothingPastesNothing) {
  insert_pipeline_text(context, " \n\v ");
  EXPECT_TRUE(clipboard->writes().empty());
  EXPECT_TRUE(keys->posted().empty());
  EXPECT_EQ(events(), std::vector<Event>{kInserted});
}

TEST_F(TextInsertion, PipelineTextIsCopiedWithItsSpaceWhenKeysCannotBePosted) {
  keys->fail(Step::Open, std::string(platform::kNoInputPermissionText));
  insert_pipeline_text(context, "hello\nworld");
  EXPECT_EQ(clipboard->text(), "hello world ");
  EXPECT_EQ(events(), (std::vector<Event>{copied("12 characters copied"), kInsertFailedNotice}));
}

// A failed copy must not be followed by the notice: the main window plays its
// completion cue on it.
TEST_F(TextInsertion, NoCopyNoticeAfterAFailedCopy) {
  keys->fail(Step::Open, std::string(platform::kNoInputPermissionText));
  clipboard->set_absent(true);
  insert_pipeline_text(context, "hello");
  EXPECT_EQ(events(), (std::vector<Event>{copy_error("Failed to copy text: " +
                                                     std::string(platform::kClipboardNotSupportedText))}));
}

}  // namespace
}  // namespace talvero::pipeline
