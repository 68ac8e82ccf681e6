// The tray as the setup hook builds it, on the headless recording tray: its
// items, title and picture, and what each menu choice does.

#include "app/tray_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "app/default_window_icon.h"
#include "framework/headless/recording_tray.h"
#include "framework/window.h"
#include "managers/recording_services.h"
#include "platform/fake/fake_accessibility_trust.h"
#include "platform/fake/fake_key_source.h"
#include "support/wait_for.h"

namespace talvero::app {
namespace {

using testing::AppHarness;
using testing::FakeAnswer;
using util::Json;

// Adds a recording tray to the harness, so a test can read the menu and click its items without a
// desktop.
class TrayMenu : public AppHarness {
 protected:
  // Everything is given to the builder before start(), because the setup hook builds the tray
  // during the start. The raw pointer is taken before the move, since `recording` is null
  // afterwards. The recording services share the state's own store, so both sides see the same
  // record.
  void start_with_tray() {
    auto recording = std::make_unique<framework::headless::RecordingTray>();
    tray = recording.get();
    app.builder.service(std::move(recording));
    auto services = std::make_shared<managers::RecordingServices>();
    services->store = state->store;
    app.builder.manage(std::move(services));
    start();
  }
  // Keeps the order in which the page received the events, so index 0 is the oldest and back() the
  // newest.
  std::vector<Json> payloads(const std::string& name) const {
    std::vector<Json> found;
    for (const auto& event : page->received_events())
      if (event.event == name) found.push_back(event.payload);
    return found;
  }

  // Not owned: the builder receives the tray, and this pointer only observes it. It stays null
  // until a test sets it.
  framework::headless::RecordingTray* tray = nullptr;
};

TEST_F(TrayMenu, ShowsTheFourItemsWithTheProductTitle) {
  start_with_tray();
  ASSERT_TRUE(tray->shown());
  EXPECT_EQ(tray->title(), "Talvero");
  std::vector<std::string> items;
  // Flattens each item to one text, such as "quit Quit", so a single comparison covers ids,
  // labels, order and the place of the separator.
  for (const auto& item : tray->menu()) items.push_back(item.separator ? "---" : item.id + " " + item.text);
  EXPECT_EQ(items, (std::vector<std::string>{"show Show Talvero", "toggle-recording Start/Stop Recording",
                                             "check-updates Check for Updates...", "---", "quit Quit"}));
  // The test configuration has no window icon, so the tray has no picture.
  EXPECT_EQ(tray->icon().rgba.size(), 0u);
}

TEST(DefaultWindowIcon, IsTheLogoAsStraightRgba) {
  const auto& icon = default_window_icon();
  ASSERT_EQ(icon.width, 476u);
  ASSERT_EQ(icon.height, 476u);
  // 476 x 476 pixels of 4 bytes each: 226576 * 4 = 906304.
  ASSERT_EQ(icon.rgba.size(), 906304u);
  auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    // Rows lie one after another from the top. Pixel (20, 238) starts at byte (238 * 476 + 20) * 4
    // = 453232. The cast makes the product size_t before it grows.
    const auto* p = &icon.rgba[(static_cast<std::size_t>(y) * icon.width + x) * 4];
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(0, 0)[3], 0) << "the rounded corner is transparent";
  EXPECT_EQ(pixel(20, 238), (std::vector<int>{0x4D, 0x73, 0xFF, 255})) << "the blue tile";
  // Straight alpha: a half-covered edge pixel keeps the full colour.
  bool edge_seen = false;
  // Walks the diagonal in from the transparent corner and stops at the first partly covered pixel.
  // With premultiplied colour, a red of 0x4D (77) at alpha 128 would be stored as about 39, and
  // the comparison would fail.
  for (std::uint32_t x = 0; x < 60 && !edge_seen; ++x) {
    auto p = pixel(x, x);
    if (p[3] > 0 && p[3] < 255) {
      edge_seen = true;
      EXPECT_EQ(p, (std::vector<int>{0x4D, 0x73, 0xFF, p[3]}));
    }
  }
  EXPECT_TRUE(edge_seen);
}

TEST_F(TrayMenu, ToggleWhileProcessingOnlySaysSo) {
  start_with_tray();
  // Sets the flag directly, so the busy answer is tested without a real recording before it.
  audio_manager->is_processing->store(true);
  ASSERT_TRUE(tray->click("toggle-recording"));
  app.backend->drain();
  EXPECT_EQ(payloads("recording-error"), std::vector<Json>{Json("Still processing the previous recording.")});
  EXPECT_TRUE(payloads("recording-preparing").empty());
  EXPECT_FALSE(audio_manager->is_recording->load());

  // Idle: the choice starts a recording, here refused for want of an account.
  audio_manager->is_processing->store(false);
  ASSERT_TRUE(tray->click("toggle-recording"));
  app.backend->drain();
  // The earlier message is still in the list, so only the newest one is looked at.
  EXPECT_EQ(payloads("recording-error").back(), Json("Sign in to use Talvero."));
}

TEST_F(TrayMenu, CheckForUpdatesRevealsTheWindowBeforeCheckingAndReportsEachCheck) {
  backend.answer("GET", "/updates/latest.json", FakeAnswer(200, R"({"version":"1.5.0"})"));
  start_with_tray();
  // Sets the tray up once more with the fake backend's address, so that the clicks below ask its
  // feed.
  ASSERT_TRUE(set_up_tray(app.handle(), backend.base_url()));
  ASSERT_TRUE(app.handle().get_window("main")->close());
  ASSERT_FALSE(app.handle().get_window("main"));

  ASSERT_TRUE(tray->click("check-updates"));
  // The second click does not wait for the first check. Each click must give its own "checking"
  // and its own result, hence the 4 events and 2 requests below.
  ASSERT_TRUE(tray->click("check-updates"));
  // The page of "main" hears "checking" only if the window was back first.
  ASSERT_TRUE(app.handle().get_window("main"));
  // The results arrive some time after the clicks, so the test polls. Both "checking" events come
  // first, at 0 and 1, and the results follow at 2 and 3.
  ASSERT_TRUE(testing::wait_for([&] { return payloads("updater-status").size() == 4; }));
  auto statuses = payloads("updater-status");
  EXPECT_EQ(statuses[0], (Json{{"status", "checking"}, {"message", "Checking for updates..."}, {"currentVersion", "1.4.7"}}));
  EXPECT_EQ(statuses[1], statuses[0]);
  for (int i : {2, 3}) {
    EXPECT_EQ(statuses[i]["status"], "available");
    // The feed above names no platforms, so the address is the general download address on the
    // same server.
    EXPECT_EQ(statuses[i]["downloadUrl"], backend.base_url() + "/download/linux");
  }
  EXPECT_EQ(backend.requests_to("GET", "/updates/latest.json").size(), 2u);
}

TEST_F(TrayMenu, QuitEndsTheApplicationWithZero) {
  start_with_tray();
  ASSERT_TRUE(tray->click("quit"));
  EXPECT_EQ(app.wait_for_end(), 0);
}

// A tray that cannot be shown is reported; the keyboard threads after it
// still start.
TEST_F(TrayMenu, AFailedTrayIsPrintedAndTheLaterStepsRun) {
  // The test keeps its own reference to the key source, to count the open taps after the start.
  auto source = std::make_shared<platform::fake::FakeKeySource>();
  app.builder.manage(std::shared_ptr<platform::KeySource>(source));
  app.builder.manage(std::shared_ptr<platform::AccessibilityTrust>(
      std::make_shared<platform::fake::FakeAccessibilityTrust>()));
  auto recording = std::make_unique<framework::headless::RecordingTray>();
  // The error must be in place before the start, because the tray is shown during it. That is why
  // start_with_tray() is not used here.
  recording->set_error("no tray host");
  tray = recording.get();
  app.builder.service(std::move(recording));
  ::testing::internal::CaptureStderr();
  start();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Failed to set up tray: no tray host\n"), std::string::npos) << err;
  EXPECT_FALSE(tray->shown());
  // Two open taps show that the steps after the failed tray were reached.
  EXPECT_TRUE(testing::wait_for([&] { return source->open_taps() == 2; }));
}

}  // namespace
}  // namespace talvero::app
