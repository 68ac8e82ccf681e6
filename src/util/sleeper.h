#pragma once
// A blocking pause of a worker thread, injected where a flow waits a fixed
// time between steps, so that tests can make the waits exact without sleeping.

#include <chrono>
#include <functional>
#include <thread>

namespace talvero::util {

using Sleeper = std::function<void(std::chrono::milliseconds)>;

// Really sleeps the calling thread.
inline Sleeper real_sleeper() {
  return [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
}

}  // namespace talvero::util
