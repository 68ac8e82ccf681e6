#pragma once
// Waits for a condition that another thread makes true, checking it every
// 2 ms, with a 10 s deadline so a fault fails the test instead of hanging it.

#include <chrono>
#include <thread>

namespace talvero::testing {

template <class Condition>
bool wait_for(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace talvero::testing
