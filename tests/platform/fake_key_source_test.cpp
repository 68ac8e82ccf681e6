#include "platform/fake/fake_key_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace talvero::platform::fake {
namespace {

using namespace std::chrono_literals;

TEST(FakeKeySource, TapHandsEventsInOrderAndRecordsTheAnswers) {
  FakeKeySource source;
  auto tap = source.open_tap();
  ASSERT_TRUE(tap.ok());
  const KeyEvent down{KeyEventKind::KeyDown, 0x28, kFlagShift, 0, false};
  const KeyEvent up{KeyEventKind::KeyUp, 0x28, 0, 0, false};
  source.push(down);
  source.push(up);
  tap.value()->run_slice(1s, [](const KeyEvent& event) { return event.kind == KeyEventKind::KeyDown; });
  ASSERT_TRUE(source.wait_handled(2, 5s));
  EXPECT_EQ(source.handled(), (std::vector<HandledKeyEvent>{{down, true}, {up, false}}));

  tap.value()->set_swallowed({{kFlagCommand, 0x28}});
  EXPECT_EQ(source.swallowed_keys(), (std::vector<SwallowedKey>{{kFlagCommand, 0x28}}));
}

TEST(FakeKeySource, OpenFailsWithTheGivenText) {
  FakeKeySource source;
  source.fail_open("no display");
  auto tap = source.open_tap();
  ASSERT_FALSE(tap.ok());
  EXPECT_EQ(tap.error(), "no display");
  source.fail_open(std::nullopt);
  EXPECT_TRUE(source.open_tap().ok());
}

}  // namespace
}  // namespace talvero::platform::fake
