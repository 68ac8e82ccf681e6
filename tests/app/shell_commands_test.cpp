// The shell's window, link and permission commands in the application as
// `run` builds it, with the recording opener and a fake trust check.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/running_app.h"
#include "commands/permission_commands.h"
#include "framework/headless/fake_page.h"
#include "framework/headless/recording_opener.h"
#include "platform/fake/fake_accessibility_trust.h"
#include "support/temp_home.h"

namespace talvero::app {
namespace {

using framework::headless::BridgeReply;
using util::Json;

// Starts the application for each test and talks to it as a page of the "main" window. A test
// calls start() itself, because `trusted` is read there and has no effect once the application is
// built.
class ShellCommands : public ::testing::Test {
 protected:
  void start() {
    RunOptions options;
    auto recording = std::make_unique<framework::headless::RecordingOpener>();
    // The pointer is taken before the move hands the opener over with the options; it does not own
    // the opener, so use it only while `running` lives.
    opener = recording.get();
    options.opener = std::move(recording);
    // Without a value the option stays unset, which is a different case from a registered check
    // that answers false.
    if (trusted) {
      auto trust = std::make_shared<platform::fake::FakeAccessibilityTrust>();
      trust->set(*trusted);
      options.accessibility_trust = trust;
    }
    running = std::make_unique<RunningApp>(testing::make_temp_dir("si") / "si.sock", std::move(options));
    // A failed assertion here leaves start() only, not the calling test, and `page` stays null.
    ASSERT_TRUE(running->app);
    page = std::make_unique<framework::headless::FakePage>(running->backend_, "main");
  }
  BridgeReply invoke(const std::string& command, const Json& payload = Json::object()) {
    return page->invoke(command, payload).get();
  }
  // The live "main" window's record (a closed one is none).
  std::optional<framework::headless::WindowRecord> main_window() const {
    // A closed window can still have a record, marked destroyed, so both that and a lacking record
    // are answered as none.
    auto record = running->backend_->window_record("main");
    if (record && record->destroyed) return std::nullopt;
    return record;
  }

  std::optional<bool> trusted;  // none: no trust check registered
  framework::headless::RecordingOpener* opener = nullptr;
  std::unique_ptr<RunningApp> running;
  // Declared after `running` so that it is destroyed first, before the backend it was built on.
  std::unique_ptr<framework::headless::FakePage> page;
};

// Each window command with "main" present, closed, and failing in the
// framework: null and the change; null and no change; the framework's text.
TEST_F(ShellCommands, WindowCommandsWithMainPresentAbsentAndFailing) {
  start();
  EXPECT_TRUE(main_window()->has_icon) << "windows show the default icon";

  auto minimized = invoke("minimize_window");
  ASSERT_TRUE(minimized.ok) << minimized.error;
  EXPECT_EQ(minimized.value, Json());
  EXPECT_TRUE(main_window()->minimized);

  auto shown = invoke("show_main_window");
  ASSERT_TRUE(shown.ok) << shown.error;
  // Showing must also undo the minimizing above, not only make the window visible.
  EXPECT_FALSE(main_window()->minimized);
  EXPECT_TRUE(main_window()->visible);

  struct FailingCase {
    const char* command;
    const char* operation;
  };
  // "close" can come first because a failed close leaves the window in place; with "main" gone,
  // the minimize case would answer null instead of its error.
  for (auto [command, operation] : {FailingCase{"close_window", "close"}, FailingCase{"minimize_window", "minimize"},
                                    FailingCase{"show_main_window", "show"}}) {
    running->backend_->fail_operation("main", operation, std::string("cannot ") + operation);
    auto failed = invoke(command);
    EXPECT_FALSE(failed.ok) << command;
    EXPECT_EQ(failed.error, std::string("cannot ") + operation) << command;
  }

  // The same command failed in the loop above, so this also shows that an injected failure does
  // not outlast the call it was set for.
  ASSERT_TRUE(invoke("close_window").ok);
  EXPECT_FALSE(main_window()) << "closed";
  // show_main_window is left out because it does not ignore a missing window: it brings "main"
  // back, as checked next.
  for (const char* command : {"close_window", "minimize_window"}) {
    auto reply = invoke(command);
    ASSERT_TRUE(reply.ok) << command << ": " << reply.error;
    EXPECT_EQ(reply.value, Json());
    EXPECT_FALSE(main_window()) << command << " leaves the closed window closed";
  }
  auto revealed = invoke("show_main_window");
  ASSERT_TRUE(revealed.ok) << revealed.error;
  ASSERT_TRUE(main_window());
  EXPECT_TRUE(main_window()->visible);
  EXPECT_EQ(main_window()->size.width, 1100);
}

TEST_F(ShellCommands, QuitEndsTheLoopWithZero) {
  start();
  // The page must get its answer even though the command ends the loop, so the reply is read
  // before the exit code is awaited.
  auto quit = invoke("quit_app");
  EXPECT_TRUE(quit.ok);
  EXPECT_EQ(running->wait_for_exit(), 0);
}

// The opener passing, refusing (the desktop opener's own rule) and failing;
// each settings command asks the opener for its own page.
TEST_F(ShellCommands, LinksGoThroughTheOpener) {
  start();
  auto opened = invoke("open_external_url", Json{{"url", "https://talvero.app/download"}});
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(opened.value, (Json{{"success", true}}));

  auto refused = invoke("open_external_url", Json{{"url", "file:///etc/passwd"}});
  EXPECT_EQ(refused.error,
            "Refused to open \"file:///etc/passwd\": only http, https, mailto and tel addresses are opened");
  for (const char* command : {"open_accessibility_settings", "open_microphone_settings", "open_sound_input_settings"}) {
    auto reply = invoke(command);
    ASSERT_TRUE(reply.ok) << command << ": " << reply.error;
    EXPECT_TRUE(reply.value.is_null()) << command;
  }
  using framework::SettingsPage;
  // The list is in the order of the commands in the loop, so a command that opened another one's
  // page would fail here.
  EXPECT_EQ(opener->opened_settings_pages(),
            (std::vector<SettingsPage>{SettingsPage::accessibility, SettingsPage::microphone, SettingsPage::sound_input}));
  // Only the first address is recorded: the refused file address never counts as opened.
  EXPECT_EQ(opener->opened_urls(), std::vector<std::string>{"https://talvero.app/download"});

  // Set only after the recorded lists were compared; from here on, addresses and settings pages
  // alike fail with this text.
  opener->set_error("no handler for https");
  EXPECT_EQ(invoke("open_external_url", Json{{"url", "https://talvero.app"}}).error, "no handler for https");
  EXPECT_EQ(invoke("open_sound_input_settings").error, "no handler for https");
  // The opener's error is still set, yet the answer names the missing key: arguments are checked
  // before the opener is asked.
  EXPECT_EQ(invoke("open_external_url", Json::object()).error,
            "invalid args `url` for command `open_external_url`: command open_external_url missing required key url");
}

// One row of the status test: `trusted` is copied to the fixture, where none means no check is
// registered, and `name` becomes the test's suffix.
struct TrustCase {
  const char* name;
  std::optional<bool> trusted;
  Json expected;
};

class AccessibilityStatus : public ShellCommands, public ::testing::WithParamInterface<TrustCase> {};

// Both commands answer the same status; neither prompts.
TEST_P(AccessibilityStatus, AnswersTheTrustCheck) {
  // Has to precede start(), which builds the trust check from it.
  trusted = GetParam().trusted;
  start();
  for (const char* command : {"get_accessibility_status", "request_accessibility_permission"}) {
    auto reply = invoke(command);
    ASSERT_TRUE(reply.ok) << command;
    EXPECT_EQ(reply.value, GetParam().expected) << command;
  }
}

// Shared by two cases: an application without a trust check must answer just as one whose check
// says no.
const Json kDenied = {{"supported", true},
                      {"granted", false},
                      {"status", "denied"},
                      {"message", commands::kAccessibilityDeniedText}};

INSTANTIATE_TEST_SUITE_P(
    Cases, AccessibilityStatus,
    ::testing::Values(TrustCase{"Trusted", true,
                                Json{{"supported", true}, {"granted", true}, {"status", "granted"}, {"message", ""}}},
                      TrustCase{"NotTrusted", false, kDenied}, TrustCase{"NoTrustCheck", std::nullopt, kDenied}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The microphone request is the microphone status (here: no audio layer).
TEST_F(ShellCommands, MicrophoneRequestAnswersTheMicrophoneStatus) {
  start();
  auto requested = invoke("request_microphone_permission");
  ASSERT_TRUE(requested.ok);
  // Equality alone would also hold if both commands answered the same wrong value, so the status
  // text is checked as well.
  EXPECT_EQ(requested.value, invoke("get_microphone_status").value);
  EXPECT_EQ(requested.value["status"], "missing");
}

}  // namespace
}  // namespace talvero::app
