/*
 * Sends requests from fake pages over the page bridge to a running app and checks the answer to
 * each. Names starting with "plugin:" are answered by the framework under its access rules, and
 * other names go to test_handler, whose call counter lets a test prove that a request never got
 * that far. The BridgeTest fixture opens windows labelled main, recording_overlay and settings,
 * because the rules depend on the window that asks. Tests block on the future from invoke, so they
 * go on only once an answer is there. The PageOrigin test checks the origin parsing without an
 * app.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/headless/fake_page.h"
#include "framework/headless/recording_opener.h"
#include "framework/invoke.h"
#include "framework/page_bridge.h"
#include "test_app.h"

namespace talvero::framework {
namespace {

using headless::FakePage;
using headless::FakePageOptions;
using testing::TestApp;
using util::Json;

// "echo" answers its payload and the caller's window; "silent" claims the call
// and never answers; "throw" throws something that is not an exception class;
// anything else is not a command.
bool test_handler(InvokeCall& call, std::atomic<int>& calls) {
  // Counted before the name is looked at, so unknown and throwing commands count too and zero
  // means that no call arrived.
  ++calls;
  if (call.name == "echo") {
    // std::get throws when the payload holds something other than Json, so "echo" is for JSON
    // requests only.
    call.responder.resolve(
        Json{{"payload", std::get<Json>(call.payload)}, {"window", call.window_label}});
    return true;
  }
  if (call.name == "throw") throw 1;
  // The result says whether the name was claimed: false leads to the "not found" error, true
  // without an answer to the bridge's own text.
  return call.name == "silent";
}

struct BridgeTest : ::testing::Test {
  TestApp t;
  std::atomic<int> calls{0};
  headless::RecordingOpener* opener = nullptr;

  void SetUp() override {
    auto recording = std::make_unique<headless::RecordingOpener>();
    // Taken before the move, which leaves `recording` empty. The builder owns the opener from then
    // on, and this pointer is only borrowed to set errors and read the opened links.
    opener = recording.get();
    t.builder.service(std::move(recording));
    t.builder.invoke_handler([this](InvokeCall& call) { return test_handler(call, calls); });
    t.start();
    ASSERT_TRUE(t.handle().create_window(testing::overlay_window_config()));
    // Copies the main window's configuration under another label. This window may call the app's
    // commands but is refused plugin:event|listen.
    WindowConfig other = testing::main_window_config();
    other.label = "settings";
    ASSERT_TRUE(t.handle().create_window(other));
  }
};

TEST_F(BridgeTest, RefusesRequestsThatAreNotFromOurTopFrameWithTheKey) {
  struct Case {
    FakePageOptions options;
    std::string_view error;
  };
  const Case cases[] = {
      {{.key = "wrong"}, kWrongKeyText},
      {{.key = ""}, kWrongKeyText},
      {{.origin = "https://evil.example"}, kForeignOriginText},
      {{.origin = "talvero://localhost.evil.example"}, kForeignOriginText},
      {{.origin = "http://localhost:5173"}, kForeignOriginText},
      {{.top_frame = false}, kSubFrameText},
  };
  for (const auto& c : cases) {
    FakePage page(t.backend, "main", c.options);
    auto reply = page.invoke("echo", Json::object()).get();
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, c.error) << c.options.origin;
    // A framework operation must be refused with the same text as an app command, so the check
    // stands before both paths.
    auto plugin = page.invoke("plugin:os|platform", Json::object()).get();
    EXPECT_EQ(plugin.error, c.error);
  }
  EXPECT_EQ(calls, 0);
}

TEST_F(BridgeTest, CommandsReachTheHandlerFromEveryWindow) {
  for (const char* label : {"main", "recording_overlay", "settings"}) {
    FakePage page(t.backend, label);
    auto reply = page.invoke("echo", Json{{"x", 1}}).get();
    ASSERT_TRUE(reply.ok) << reply.error;
    // The page sent only {"x": 1}, so the label in the answer comes from the bridge and not from
    // the payload.
    EXPECT_EQ(reply.value, (Json{{"payload", {{"x", 1}}}, {"window", label}}));
  }
}

TEST_F(BridgeTest, EveryCallGetsExactlyOneAnswer) {
  FakePage page(t.backend, "main");
  auto missing = page.invoke("nope", Json::object()).get();
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "Command nope not found");

  // The handler claims this call but leaves the responder unused, so the bridge has to supply the
  // answer.
  auto silent = page.invoke("silent", Json::object()).get();
  EXPECT_FALSE(silent.ok);
  EXPECT_EQ(silent.error, "the command ended without an answer");
}

TEST_F(BridgeTest, FrameworkOperationsFollowTheAccessRules) {
  struct Case {
    const char* window;
    const char* cmd;
    Json args;
    bool ok;
    // The expected value when `ok` is true, otherwise the complete error text.
    Json answer_or_error;
  };
  // `label` picks the window asked about, so main can read a property of the overlay; without it,
  // the title is that of the calling window. An operation that is not supported gets another text
  // than one that is not allowed, which names both the operation and the window.
  const Case cases[] = {
      {"main", "plugin:app|version", Json::object(), true, "1.4.7"},
      {"recording_overlay", "plugin:app|name", Json::object(), true, "Talvero"},
      {"main", "plugin:os|platform", Json::object(), true, "linux"},
      {"main", "plugin:window|title", Json::object(), true, "Talvero"},
      {"main", "plugin:window|is_resizable", Json{{"label", "recording_overlay"}}, true, true},
      {"main", "plugin:window|get_all_windows", Json::object(), true,
       Json{"main", "recording_overlay", "settings"}},
      {"main", "plugin:path|basename", Json{{"path", "/a/b.txt"}, {"ext", ".txt"}}, true, "b"},
      {"main", "plugin:event|emit", Json{{"event", "x"}}, true, nullptr},
      {"main", "plugin:event|emit", Json{{"event", "bad name"}}, false,
       "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."},
      {"main", "plugin:menu|new", Json::object(), false, "not supported on this platform"},
      {"main", "plugin:window|hide", Json::object(), false,
       "plugin:window|hide not allowed on window \"main\""},
      {"main", "plugin:autostart|enable", Json::object(), false,
       "plugin:autostart|enable not allowed on window \"main\""},
      {"settings", "plugin:event|listen", Json{{"event", "x"}}, false,
       "plugin:event|listen not allowed on window \"settings\""},
  };
  for (const auto& c : cases) {
    FakePage page(t.backend, c.window);
    auto reply = page.invoke(c.cmd, c.args).get();
    EXPECT_EQ(reply.ok, c.ok) << c.cmd << ": " << reply.error;
    EXPECT_EQ(c.ok ? reply.value : Json(reply.error), c.answer_or_error) << c.cmd;
  }
  EXPECT_EQ(calls, 0);  // framework operations never reach the app's handler
}

// Every operation that reads arguments answers a bad one with an error text.
TEST_F(BridgeTest, EveryFrameworkOperationAnswersAFailingInputWithAnErrorText) {
  const std::string no_window = "window `nope` not found";
  struct Case {
    std::string operation;
    Json args;
    // Only a part of the text is compared, because some errors go on with the value that was
    // refused.
    std::string error_part;
  };
  const Json unknown_window{{"label", "nope"}};
  // Coordinates beyond the 32-bit integer range get the same text as values that are no numbers:
  // 2147483648.0 is one more than 2147483647 and is refused although it is finite. A payload that
  // is a list counts as one without the argument.
  std::vector<Case> cases = {
      {"event|listen", Json::object(), "`event` must be a text"},
      {"event|listen", Json{{"event", "x"}, {"target", 3}}, "`target` must be a text"},
      {"event|unlisten", Json{{"event", 5}}, "`event` must be a text"},
      {"event|emit", Json::array(), "`event` must be a text"},
      {"event|emit_to", Json{{"event", "x"}}, "`target` must be a text"},
      {"window|current_monitor", unknown_window, no_window},
      {"window|monitor_from_point", Json{{"x", "1"}, {"y", 0}}, "`x` must be a finite number"},
      {"window|monitor_from_point", Json{{"x", 1e300}, {"y", 0}}, "`x` must be a finite number"},
      {"window|monitor_from_point", Json{{"x", 0}, {"y", -1e300}}, "`y` must be a finite number"},
      {"window|monitor_from_point", Json{{"x", 2147483648.0}, {"y", 0}}, "`x` must be a finite number"},
      {"window|monitor_from_point", Json{{"x", 0}}, "`y` must be a finite number"},
      {"webview|webview_position", unknown_window, no_window},
      {"webview|webview_size", unknown_window, no_window},
      {"path|resolve_directory", Json{{"directory", "Nowhere"}}, "unknown base directory `Nowhere`"},
      {"path|resolve_directory", Json{{"directory", 1}}, "`directory` must be a text"},
      {"path|resolve", Json{{"paths", "a"}}, "`paths` must be a list of texts"},
      {"path|join", Json{{"paths", Json{"a", 1}}}, "`paths` must be a list of texts"},
      {"opener|open_url", Json{{"url", "file:///etc/passwd"}}, "Not allowed to open url"},
      {"opener|reveal_item_in_dir", Json{{"path", "relative"}}, "the path must be absolute"},
  };
  // These getters share one expectation: an unknown label gives the lookup error, never a default
  // value.
  for (const char* getter : {"inner_position", "outer_position", "inner_size", "outer_size", "is_focused",
                             "is_minimized", "is_maximized", "is_visible", "scale_factor", "is_fullscreen",
                             "is_enabled", "is_always_on_top", "is_closable", "is_decorated", "is_maximizable",
                             "is_minimizable", "is_resizable", "title"}) {
    cases.push_back({std::string("window|") + getter, unknown_window, no_window});
  }
  for (const char* name : {"normalize", "dirname", "extname", "basename", "is_absolute"}) {
    cases.push_back({std::string("path|") + name, Json{{"path", 3}}, "`path` must be a text"});
  }
  FakePage page(t.backend, "main");
  for (const auto& c : cases) {
    auto reply = page.invoke("plugin:" + c.operation, c.args).get();
    EXPECT_FALSE(reply.ok) << c.operation << " " << c.args;
    EXPECT_NE(reply.error.find(c.error_part), std::string::npos) << c.operation << ": " << reply.error;
  }
  // Whatever the payload, every allowed operation answers and the loop goes on.
  for (const auto& operation : page_access_rules().allowed_operations) {
    // A list, a plain text and an object with wrong types. Success and failure are both accepted
    // here, but a failure must carry a text.
    for (const Json& args : {Json::array(), Json("text"), Json{{"label", 1}, {"path", nullptr}}}) {
      auto reply = page.invoke("plugin:" + operation, args).get();
      EXPECT_TRUE(reply.ok || !reply.error.empty()) << operation;
    }
  }
  // An ordinary request at the end shows that the loop still answers after all the bad ones.
  EXPECT_TRUE(page.invoke("plugin:app|version", Json::object()).get().ok);
}

// A filesystem fault must answer the page, not end the process through the
// main loop (it did: an uncaught filesystem_error aborted with exit 134).
TEST_F(BridgeTest, TemporaryFolderThatDoesNotExistAnswersAnErrorText) {
  const char* saved = std::getenv("TMPDIR");
  // Copied, because the pointer from getenv may no longer be valid once setenv has changed the
  // variable.
  std::string previous = saved ? saved : "";
  ::setenv("TMPDIR", "/nonexistent", 1);
  FakePage page(t.backend, "main");
  auto reply = page.invoke("plugin:path|resolve_directory", Json{{"directory", "Temp"}}).get();
  // Resolving a relative path does not need the temporary folder, so it succeeds under the same
  // broken setting.
  auto relative = page.invoke("plugin:path|resolve", Json{{"paths", Json{"a"}}}).get();
  // The environment belongs to the whole process, so it is put back before the checks. A variable
  // that was not set is removed again, which differs from setting it to an empty text.
  if (saved) {
    ::setenv("TMPDIR", previous.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_FALSE(reply.ok);
  EXPECT_NE(reply.error.find("no temporary folder"), std::string::npos) << reply.error;
  EXPECT_TRUE(relative.ok) << relative.error;
  EXPECT_EQ(page.invoke("plugin:app|name", Json::object()).get().value, "Talvero");
}

// A fault in a main-thread task or a command body is caught at its guard:
// the loop keeps running and the command's caller gets the fault's text.
TEST_F(BridgeTest, FaultsInTasksAndCommandsDoNotEndTheLoop) {
  // Posting succeeds although the task throws, because the fault happens only when the loop runs
  // it. An int and a standard exception are both tried, since a guard for std::exception alone
  // would miss the int.
  ASSERT_TRUE(t.handle().run_on_main([] { throw 7; }));
  ASSERT_TRUE(t.handle().run_on_main([] { throw std::runtime_error("task fault"); }));
  // Queued behind both faulty tasks, so the 42 shows that the loop got past them.
  auto after = t.handle().run_on_main_sync([] { return 42; });
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after.value(), 42);

  FakePage page(t.backend, "main");
  auto thrown = page.invoke("throw", Json::object()).get();
  EXPECT_FALSE(thrown.ok);
  // A thrown int has no message to pass on, so the error carries a general text after the
  // command's name.
  EXPECT_EQ(thrown.error, "command throw failed: unknown panic");
  EXPECT_TRUE(page.invoke("echo", Json::object()).get().ok);
}

TEST_F(BridgeTest, OpenerOpensOnlyWebMailAndPhoneLinks) {
  FakePage page(t.backend, "recording_overlay");
  EXPECT_TRUE(page.invoke("plugin:opener|open_url", Json{{"url", "https://example.com"}}).get().ok);
  auto file = page.invoke("plugin:opener|open_url", Json{{"url", "file:///etc/passwd"}}).get();
  EXPECT_FALSE(file.ok);
  EXPECT_EQ(file.error, "Not allowed to open url file:///etc/passwd");

  // From here on the opener fails, and its text must reach the page unchanged.
  opener->set_error("no handler for the scheme");
  auto failed = page.invoke("plugin:opener|open_url", Json{{"url", "mailto:a@b.example"}}).get();
  EXPECT_EQ(failed.error, "no handler for the scheme");
  // Neither the refused file link nor the failed mail link is listed as opened.
  EXPECT_EQ(opener->opened_urls(), std::vector<std::string>{"https://example.com"});
}

TEST_F(BridgeTest, RequestAfterExitIsAnsweredNotLost) {
  FakePage page(t.backend, "main");
  // The page is attached while the app runs and asks only after the loop has ended, so the answer
  // cannot come from the main thread's queue.
  t.stop(0);
  auto reply = page.invoke("echo", Json::object()).get();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "event loop is not running");
}

TEST(PageOrigin, IsSchemeAndAuthorityOnly) {
  EXPECT_EQ(page_origin("talvero://localhost/index.html#recording"), "talvero://localhost");
  // The scheme is put in lower case, and a query ends the authority just as a slash does.
  EXPECT_EQ(page_origin("TALVERO://localhost?x"), "talvero://localhost");
  EXPECT_EQ(page_origin("talvero://localhost@evil.example/"), "talvero://localhost@evil.example");
  // Without "//" there is no authority, and the answer is an empty text.
  EXPECT_EQ(page_origin("about:blank"), "");
}

}  // namespace
}  // namespace talvero::framework
