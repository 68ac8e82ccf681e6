#include "shortcut/shortcut_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/headless/fake_page.h"
#include "framework/test_app.h"
#include "managers/recording_services.h"
#include "shortcut/fake_hotkey_registry.h"
#include "support/wait_for.h"

namespace talvero::shortcut {
namespace {

using testing::FakeHotkeyRegistry;

using talvero::testing::wait_for;

TEST(ShortcutManager, HotkeyLayerThatCannotStartIsWrittenOnceAndTheManagerEnds) {
  std::atomic<int> reads = 0;
  ShortcutManagerDeps deps;
  deps.start_hotkey_layer = []() -> util::Result<std::unique_ptr<HotkeyRegistry>> {
    return util::fail("Failed to create event tap: Event tap thread terminated unexpectedly");
  };
  deps.read_hotkey_text = [&] {
    ++reads;
    return std::string("fn");
  };
  ::testing::internal::CaptureStderr();
  run_shortcut_manager(deps, std::stop_token{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "failed to initialize tessaro shortcut manager: Failed to create event tap: Event tap thread "
            "terminated unexpectedly\n");
  EXPECT_EQ(reads.load(), 0);
}

TEST(ShortcutManager, PassesRunUntilAStopIsAskedFor) {
  auto owned = std::make_unique<FakeHotkeyRegistry>();
  FakeHotkeyRegistry* registry = owned.get();
  registry->events = {{0, true}, {0, false}};
  std::atomic<int> reads = 0;
  std::mutex mutex;
  std::vector<bool> dispatched;

  ShortcutManagerDeps deps;
  deps.start_hotkey_layer = [&owned]() -> util::Result<std::unique_ptr<HotkeyRegistry>> {
    return std::unique_ptr<HotkeyRegistry>(std::move(owned));
  };
  deps.read_hotkey_text = [&] {
    ++reads;
    return std::string("fn");
  };
  deps.dispatch = [&](bool pressed) -> util::Status {
    std::lock_guard lock(mutex);
    dispatched.push_back(pressed);
    return {};
  };
  {
    std::jthread manager([&deps](std::stop_token stop) { run_shortcut_manager(deps, stop); });
    EXPECT_TRUE(wait_for([&] { return reads.load() >= 3; }));
  }  // asks for the stop and joins
  std::lock_guard lock(mutex);
  EXPECT_EQ(dispatched, (std::vector<bool>{true, false}));
}

TEST(ShortcutManager, DispatchRunsTheHandlerOnTheMainThread) {
  framework::testing::TestApp test_app;
  auto manager = std::make_shared<managers::AudioRecordingManager>();
  auto services = std::make_shared<managers::RecordingServices>();
  services->store = std::make_shared<store::StoreCells>();
  manager->is_processing->store(true);  // the pages hear of the key; no recording is tried
  test_app.builder.manage(manager).manage(services);
  test_app.start();
  framework::headless::FakePage page(test_app.backend, "main");

  DispatchShortcutEvent dispatch = dispatch_to_main_thread(test_app.handle().weak());
  ASSERT_TRUE(dispatch(true));
  ASSERT_TRUE(dispatch(false));
  test_app.backend->drain();
  auto received = page.received_events();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].event, "shortcut-keys-event");
  EXPECT_EQ(received[0].payload, (util::Json{{"type", "down"}}));
  EXPECT_EQ(received[1].payload, (util::Json{{"type", "up"}}));

  auto gone = dispatch_to_main_thread(framework::WeakAppHandle{})(true);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "event loop is not running");
}

}  // namespace
}  // namespace talvero::shortcut
