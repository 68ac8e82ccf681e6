#include <gtest/gtest.h>

#include <atomic>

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
// and never answers; anything else is not a command.
bool test_handler(InvokeCall& call, std::atomic<int>& calls) {
  ++calls;
  if (call.name == "echo") {
    call.responder.resolve(
        Json{{"payload", std::get<Json>(call.payload)}, {"window", call.window_label}});
    return true;
  }
  return call.name == "silent";
}

struct BridgeTest : ::testing::Test {
  TestApp t;
  std::atomic<int> calls{0};
  headless::RecordingOpener* opener = nullptr;

  void SetUp() override {
    auto recording = std::make_unique<headless::RecordingOpener>();
    opener = recording.get();
    t.builder.service(std::move(recording));
    t.builder.invoke_handler([this](InvokeCall& call) { return test_handler(call, calls); });
    t.start();
    ASSERT_TRUE(t.handle().create_window(testing::overlay_window_config()));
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
    EXPECT_EQ(reply.value, (Json{{"payload", {{"x", 1}}}, {"window", label}}));
  }
}

TEST_F(BridgeTest, EveryCallGetsExactlyOneAnswer) {
  FakePage page(t.backend, "main");
  auto missing = page.invoke("nope", Json::object()).get();
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "Command nope not found");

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
    Json answer_or_error;
  };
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

TEST_F(BridgeTest, OpenerOpensOnlyWebMailAndPhoneLinks) {
  FakePage page(t.backend, "recording_overlay");
  EXPECT_TRUE(page.invoke("plugin:opener|open_url", Json{{"url", "https://example.com"}}).get().ok);
  auto file = page.invoke("plugin:opener|open_url", Json{{"url", "file:///etc/passwd"}}).get();
  EXPECT_FALSE(file.ok);
  EXPECT_EQ(file.error, "Not allowed to open url file:///etc/passwd");

  opener->set_error("no handler for the scheme");
  auto failed = page.invoke("plugin:opener|open_url", Json{{"url", "mailto:a@b.example"}}).get();
  EXPECT_EQ(failed.error, "no handler for the scheme");
  EXPECT_EQ(opener->opened_urls(), std::vector<std::string>{"https://example.com"});
}

TEST_F(BridgeTest, RequestAfterExitIsAnsweredNotLost) {
  FakePage page(t.backend, "main");
  t.stop(0);
  auto reply = page.invoke("echo", Json::object()).get();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "event loop is not running");
}

TEST(PageOrigin, IsSchemeAndAuthorityOnly) {
  EXPECT_EQ(page_origin("talvero://localhost/index.html#recording"), "talvero://localhost");
  EXPECT_EQ(page_origin("TALVERO://localhost?x"), "talvero://localhost");
  EXPECT_EQ(page_origin("talvero://localhost@evil.example/"), "talvero://localhost@evil.example");
  EXPECT_EQ(page_origin("about:blank"), "");
}

}  // namespace
}  // namespace talvero::framework
