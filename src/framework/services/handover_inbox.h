#pragma once
// The running instance's side of the single-instance socket: a thread that
// accepts connections and reads one hand-over message from each. Connections
// are read side by side, each with its own time limit, so a connection that
// sends nothing cannot hold up the next launch.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "framework/services/handover_message.h"
#include "util/result.h"
#include "util/unique_fd.h"

namespace talvero::framework {

class HandoverInbox {
 public:
  using Deliver = std::function<void(Handover launch)>;

  // How long a connected peer may take to send its whole message.
  static constexpr std::chrono::milliseconds kReceiveLimit{5000};
  // Connections read at once; beyond it the oldest is dropped.
  static constexpr std::size_t kMaxConnections = 16;

  // Serves `listener` (a listening socket) on a new thread; `deliver` gets
  // each complete message on that thread.
  static util::Result<std::unique_ptr<HandoverInbox>> start(util::UniqueFd listener, Deliver deliver);
  // Stops the thread and closes the listener and every connection.
  ~HandoverInbox();
  HandoverInbox(const HandoverInbox&) = delete;
  HandoverInbox& operator=(const HandoverInbox&) = delete;

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  // Made only by `start`.
  HandoverInbox(Key, util::UniqueFd listener, util::UniqueFd wake, Deliver deliver);

 private:
  void run();

  util::UniqueFd listener_;
  util::UniqueFd wake_;  // an eventfd that ends the thread
  Deliver deliver_;
  std::thread thread_;
};

}  // namespace talvero::framework
