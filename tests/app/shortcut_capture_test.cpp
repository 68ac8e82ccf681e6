// A page's capture of a new shortcut as the application follows it: the key
// source keeps nothing from the focused window while it lasts, and a capture
// its page left open ends with that page.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/running_app.h"
#include "framework/headless/fake_page.h"
#include "framework/window.h"
#include "managers/audio_recording_manager.h"
#include "platform/fake/fake_key_source.h"
#include "support/temp_home.h"
#include "support/wait_for.h"

namespace talvero::app {
namespace {

using util::Json;

TEST(ShortcutCapture, KeepsNothingWhileCapturingAndEndsWithItsCommandOrItsPage) {
  auto source = std::make_shared<platform::fake::FakeKeySource>();
  RunOptions options;
  options.key_source = source;
  RunningApp running(testing::make_temp_dir("si") / "si.sock", std::move(options));
  ASSERT_TRUE(running.app);
  framework::headless::FakePage page(running.backend_, "main");
  auto manager = running.app.state<managers::AudioRecordingManager>();
  ASSERT_TRUE(manager);
  auto tap = source->open_tap();
  ASSERT_TRUE(tap.ok());
  const std::vector<platform::SwallowedKey> kept{{platform::kFlagShift | platform::kFlagControl, 0x28}};
  tap.value()->set_swallowed(kept);

  auto capture = [&](bool active) {
    auto reply = page.invoke("set_shortcut_capture_active", Json{{"active", active}}).get();
    ASSERT_TRUE(reply.ok) << reply.error;
  };
  capture(true);
  EXPECT_TRUE(manager->shortcut_capture_active.load());
  EXPECT_TRUE(source->swallowed_keys().empty());
  capture(false);
  EXPECT_FALSE(manager->shortcut_capture_active.load());
  EXPECT_EQ(source->swallowed_keys(), kept);

  // Closed mid-capture, the page never says that it ended.
  capture(true);
  ASSERT_TRUE(running.app.get_window("main")->close());
  EXPECT_TRUE(testing::wait_for([&] { return !manager->shortcut_capture_active.load(); }));
  EXPECT_EQ(source->swallowed_keys(), kept);
}

}  // namespace
}  // namespace talvero::app
