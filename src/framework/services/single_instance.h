#pragma once
// One running instance per user. The first launch listens on a Unix-domain
// socket; a later launch connects, hands over its arguments and working
// folder, and ends. The running instance gets them through its callback on the
// main thread.
//
// Safety: the socket is made with umask 077 (owner only); an existing file at
// the path is removed only when it is a dead socket of our own user; a peer of
// another user id is refused on both sides; a message holds at most
// kMaxHandoverSize bytes of JSON.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "framework/app.h"
#include "framework/services/handover_message.h"
#include "framework/services/unique_fd.h"
#include "util/result.h"

namespace talvero::framework {

// "/tmp/" + the identifier with every "." and "-" made "_" + "_si.sock":
// "/tmp/com_talverohq_desktop_si.sock".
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

  util::Status hand_over(UniqueFd connection);
  util::Status listen();
  void accept_loop();
  void receive(UniqueFd client);

  std::filesystem::path socket_path_;
  Callback callback_;
  MainThreadPoster poster_;
  AppHandle app_;
  bool handed_over_ = false;

  UniqueFd listen_fd_;
  UniqueFd wake_fd_;  // an eventfd that ends the accept thread
  dev_t socket_device_ = 0;
  ino_t socket_inode_ = 0;
  std::thread accept_thread_;
};

}  // namespace talvero::framework
