#include "util/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace talvero::util {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversInOrder) {
  auto [tx, rx] = make_channel<int>();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(tx.send(i));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rx.recv(), i);
}

TEST(Channel, ClosesWhenTheLastSenderIsGone) {
  auto [tx, rx] = make_channel<int>();
  Sender<int> second = tx;
  EXPECT_TRUE(tx.send(1));
  tx.reset();
  RecvStatus status{};
  EXPECT_EQ(rx.recv_for(10ms, &status), 1);
  EXPECT_EQ(status, RecvStatus::Value);
  // One sender is still there: no value, but not closed either.
  EXPECT_EQ(rx.recv_for(10ms, &status), std::nullopt);
  EXPECT_EQ(status, RecvStatus::Timeout);
  EXPECT_TRUE(second.send(2));
  second = Sender<int>();  // the last one
  // Queued values are drained before the channel reports closed.
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), std::nullopt);
  EXPECT_EQ(rx.recv_for(1s, &status), std::nullopt);
  EXPECT_EQ(status, RecvStatus::Closed);
  EXPECT_EQ(rx.try_recv(&status), std::nullopt);
  EXPECT_EQ(status, RecvStatus::Closed);
}

TEST(Channel, RecvWakesWhenTheLastSenderLeavesAnotherThread) {
  auto [tx, rx] = make_channel<int>();
  std::thread dropper([sender = std::move(tx)]() mutable {
    std::this_thread::sleep_for(20ms);
    sender.reset();
  });
  EXPECT_EQ(rx.recv(), std::nullopt);
  dropper.join();
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = make_channel<int>();
  { Receiver<int> gone = std::move(rx); }
  EXPECT_FALSE(tx.send(1));
  Sender<int> empty;
  EXPECT_FALSE(empty.send(1));
}

TEST(Channel, OneSlotBlocksTheSecondSendUntilReceived) {
  auto [tx, rx] = make_channel<int>(1);
  EXPECT_TRUE(tx.send(1));
  std::atomic<bool> second_sent{false};
  std::thread sender([&, tx2 = tx]() mutable {
    EXPECT_TRUE(tx2.send(2));
    second_sent = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(second_sent.load());
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv(), 2);
  sender.join();
  EXPECT_TRUE(second_sent.load());
}

TEST(Channel, BlockedSendFailsWhenTheReceiverIsDropped) {
  auto [tx, rx] = make_channel<int>(1);
  EXPECT_TRUE(tx.send(1));
  std::atomic<int> result{-1};
  std::thread sender([&, tx2 = tx]() mutable { result = tx2.send(2) ? 1 : 0; });
  std::this_thread::sleep_for(20ms);
  rx = Receiver<int>();
  sender.join();
  EXPECT_EQ(result.load(), 0);
}

// A sender that must never wait (the audio callback feeding the level meter)
// drops what does not fit, and what nobody will receive.
TEST(Channel, TrySendDropsInsteadOfWaiting) {
  auto [tx, rx] = make_channel<int>(2);
  EXPECT_TRUE(tx.try_send(1));
  EXPECT_TRUE(tx.try_send(2));
  EXPECT_FALSE(tx.try_send(3));  // full
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_TRUE(tx.try_send(4));  // a slot again
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), 4);
  RecvStatus status{};
  EXPECT_EQ(rx.try_recv(&status), std::nullopt);
  EXPECT_EQ(status, RecvStatus::Timeout);

  auto [unbounded, unbounded_rx] = make_channel<int>();
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(unbounded.try_send(i));

  rx = Receiver<int>();
  EXPECT_FALSE(tx.try_send(5));  // receiver gone
  EXPECT_FALSE(Sender<int>().try_send(6));
}

TEST(Channel, RecvForTimesOut) {
  auto [tx, rx] = make_channel<int>();
  RecvStatus status{};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rx.recv_for(30ms, &status), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  EXPECT_EQ(status, RecvStatus::Timeout);
  EXPECT_EQ(rx.try_recv(&status), std::nullopt);
  EXPECT_EQ(status, RecvStatus::Timeout);
  EXPECT_TRUE(tx.send(7));
  EXPECT_EQ(rx.try_recv(&status), 7);
  EXPECT_EQ(status, RecvStatus::Value);
}

// Regression: dropping the receiver must not destroy queued values under the
// channel's lock; a queued value holding a Sender of the same channel would
// take that lock again and deadlock.
TEST(Channel, ReceiverDropWithQueuedSenderOfTheSameChannelDoesNotDeadlock) {
  using Job = std::function<void()>;
  auto [tx, rx] = make_channel<Job>();
  EXPECT_TRUE(tx.send([keep = tx] {}));
  tx.reset();
  rx = Receiver<Job>();
  SUCCEED();
}

}  // namespace
}  // namespace talvero::util
