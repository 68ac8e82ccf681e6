#pragma once
// One running instance per user. The first launch listens on a Unix-domain
// socket; a later launch connects, hands over its arguments and working
// folder, and ends. The running instance gets them through its callback on the
// main thread.
//
// Safety: the socket is made with umask 077 (owner only); an existing file at
// the path is removed only when it is a socket of our own user that refused a
// connection; a peer of another user id is refused on both sides; a message
// holds at most kMaxHandoverSize bytes of JSON.
//
// Launches started together: connecting, removing a dead socket, binding and
// listening happen under a lock on the file "<socket path>.lock", so exactly
// one of them listens and the others hand over to it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <sys/un.h>
#include <vector>

#include "framework/app.h"
#include "framework/services/handover_inbox.h"
#include "framework/services/handover_message.h"
#include "util/result.h"
#include "util/unique_fd.h"

namespace talvero::framework {

// One socket per user, so that users of one machine each run their own
// instance: "<identifier with every "." and "-" made "_">_si.sock" in the
// user's runtime folder ($XDG_RUNTIME_DIR), else
// "/tmp/<identifier made so>_<user id>_si.sock".
std::filesystem::path single_instance_socket_path(std::string_view identifier);

// This process's arguments (from /proc/self/cmdline) and working folder.
Handover current_launch();

// Succeeds when the peer of a connected Unix socket runs as `expected_uid`.
util::Status check_peer_uid(int socket_fd, uid_t expected_uid);

class SingleInstance : public Service {
 public:
  using Callback = std::function<void(AppHandle app, std::vector<std::string> args, std::string cwd)>;
  // Runs a task on the main thread.
  using MainThreadPoster = std::function<util::Status(const AppHandle& app, std::function<void()> task)>;

  // The callback is delivered through `app.run_on_main`.
  SingleInstance(std::filesystem::path socket_path, Callback on_second_instance)
      : SingleInstance(std::move(socket_path), std::move(on_second_instance), post_through_app) {}
  // The callback is delivered through `poster` (lets the service run without
  // a full application).
  SingleInstance(std::filesystem::path socket_path, Callback on_second_instance, MainThreadPoster poster);
  ~SingleInstance() override;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  std::string name() const override { return "single-instance"; }
  // Hands the launch over when an instance runs, else starts listening.
  util::Status init(AppHandle app) override;
  // Stops accepting and removes the socket file (only if it is still ours).
  void cleanup() override;
  bool handed_over() const override { return handed_over_; }

 private:
  static util::Status post_through_app(const AppHandle& app, std::function<void()> task) {
    return app.run_on_main(std::move(task));
  }

  util::Status hand_over(util::UniqueFd connection);
  // Binds and listens; EADDRINUSE is answered as an empty descriptor.
  util::Result<util::UniqueFd> bind_listener(const sockaddr_un& address);
  void deliver(Handover launch);
  // Removes the socket file while it is still the one this instance bound.
  void remove_own_socket();

  std::filesystem::path socket_path_;
  Callback callback_;
  MainThreadPoster poster_;
  // Weak: the application owns this service, so a strong handle here would
  // keep the application alive for ever.
  WeakAppHandle app_;
  bool handed_over_ = false;

  dev_t socket_device_ = 0;
  ino_t socket_inode_ = 0;
  std::unique_ptr<HandoverInbox> inbox_;  // while listening
};

}  // namespace talvero::framework
