/*
 * Exercises the scripted key source from both ends: a test pushes events, an open tap hands them
 * to a callback in run_slice, and the source records each event with the callback's answer. Each
 * test pushes before running a slice, then waits until enough answers are recorded before
 * comparing them. The record grows over the life of the source, so the awaited counts are running
 * totals.
 */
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

  // Paused, nothing is kept whatever the answer.
  source.pause_keeping(true);
  // Pausing hides the swallowed list without discarding it: the same entry is expected back once
  // the pause ends, with no second set_swallowed call.
  EXPECT_TRUE(source.swallowed_keys().empty());
  source.push(down);
  tap.value()->run_slice(1s, [](const KeyEvent&) { return true; });
  // Three counts the two answers from before the pause plus this one.
  ASSERT_TRUE(source.wait_handled(3, 5s));
  EXPECT_FALSE(source.handled().back().swallowed);
  source.pause_keeping(false);
  EXPECT_EQ(source.swallowed_keys(), (std::vector<SwallowedKey>{{kFlagCommand, 0x28}}));
}

// As on X11, every open tap sees every key, and each tap's answer is kept;
// a key pushed before any tap opened still reaches the first one.
TEST(FakeKeySource, EveryOpenTapSeesEveryEvent) {
  FakeKeySource source;
  const KeyEvent early{KeyEventKind::KeyDown, 0x00, 0, 0, false};
  const KeyEvent later{KeyEventKind::KeyUp, 0x00, 0, 0, false};
  source.push(early);
  auto first = source.open_tap();
  auto second = source.open_tap();
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(source.open_taps(), 2u);
  source.push(later);
  first.value()->run_slice(1s, [](const KeyEvent&) { return true; });
  second.value()->run_slice(1s, [](const KeyEvent&) { return false; });
  // Three answers from two events: the early one reaches only the first tap, the later one reaches
  // both. The slices run one after the other, which fixes the order of the record.
  ASSERT_TRUE(source.wait_handled(3, 5s));
  EXPECT_EQ(source.handled(), (std::vector<HandledKeyEvent>{{early, true}, {later, true}, {later, false}}));

  // Destroying the tap object is what closes it, so the next event adds one answer instead of two.
  second.value().reset();
  EXPECT_EQ(source.open_taps(), 1u);
  source.push(early);
  first.value()->run_slice(1s, [](const KeyEvent&) { return false; });
  ASSERT_TRUE(source.wait_handled(4, 5s));
  EXPECT_EQ(source.handled().back(), (HandledKeyEvent{early, false}));
}

TEST(FakeKeySource, OpenFailsWithTheGivenText) {
  FakeKeySource source;
  source.fail_open("no display");
  auto tap = source.open_tap();
  ASSERT_FALSE(tap.ok());
  EXPECT_EQ(tap.error(), "no display");
  // An empty optional clears the failure, so the same source can be opened again.
  source.fail_open(std::nullopt);
  EXPECT_TRUE(source.open_tap().ok());
}

}  // namespace
}  // namespace talvero::platform::fake
