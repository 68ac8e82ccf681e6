#include "framework/services/single_instance.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "framework/services/file_lock.h"
#include "framework/services/paths.h"
#include "util/file_io.h"
#include "util/log.h"

namespace talvero::framework {

namespace {

// How long a second launch waits for the running instance to take its message.
constexpr timeval kSendTimeout{2, 0};
// How long a launch or a quit waits for another launch's lock on the socket. A
// holder keeps it for one hand-over at most (bounded by kSendTimeout); a lock
// held longer belongs to a process that hangs, and nothing waits on it for ever.
constexpr std::chrono::milliseconds kLockWait{5000};
// Rounds of connect-then-bind. A round repeats only when a program that does
// not take the lock bound the path between a refused connect and our bind.
constexpr int kAttempts = 3;

util::Error os_error(std::string_view what) { return util::fail(std::string(what) + ": " + util::os_error_text(errno)); }

std::filesystem::path lock_path(const std::filesystem::path& socket_path) {
  return std::filesystem::path(socket_path.native() + ".lock");
}

// Sets the process umask for its lifetime.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskScope() { ::umask(previous_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t previous_;
};

util::Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.empty() || text.size() >= sizeof address.sun_path) {
    return util::fail("The single-instance socket path is too long: " + text);
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Decides whether the file at `path` may be replaced by our socket: nothing
// there, or a socket of our own user (a dead one: the caller could not
// connect). Anything else is left alone.
util::Result<bool> check_replaceable(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return false;
    return os_error("Cannot inspect " + path.string());
  }
  if (!S_ISSOCK(info.st_mode)) {
    return util::fail(path.string() + " exists and is not a socket; it was left in place");
  }
  if (info.st_uid != ::getuid()) {
    return util::fail(path.string() + " is a socket of another user (user id " + std::to_string(info.st_uid) +
                      "); it was left in place");
  }
  return true;
}

// A connection to the running instance, or an empty descriptor when nobody
// listens at the path (no file there, or the connection was refused).
util::Result<util::UniqueFd> connect_to_running(const sockaddr_un& address, const std::filesystem::path& path) {
  util::UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection.valid()) return os_error("Cannot create the single-instance socket");
  // Also bounds connect(): a running instance that stopped accepting must not
  // hold this launch up for ever.
  ::setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &kSendTimeout, sizeof kSendTimeout);
  if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return connection;
  }
  int connect_error = errno;
  if (connect_error == ENOENT || connect_error == ECONNREFUSED) return util::UniqueFd{};
  // Say why the file is not ours where that is the reason.
  auto replaceable = check_replaceable(path);
  if (!replaceable) return util::fail(replaceable.error());
  errno = connect_error;
  return os_error("Cannot reach the running instance at " + path.string());
}

util::Status send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return os_error("Cannot hand the launch over to the running instance");
    }
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

}  // namespace

std::filesystem::path single_instance_socket_path(std::string_view identifier) {
  std::string name(identifier);
  for (char& c : name) {
    if (c == '.' || c == '-') c = '_';
  }
  if (auto runtime = runtime_dir()) return *runtime / (name + "_si.sock");
  return std::filesystem::path("/tmp") / (name + "_" + std::to_string(::getuid()) + "_si.sock");
}

Handover current_launch() {
  Handover launch;
  if (auto cmdline = util::read_file("/proc/self/cmdline")) {
    std::string_view rest = cmdline.value();
    while (!rest.empty()) {
      auto end = rest.find('\0');
      launch.args.emplace_back(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
  }
  std::error_code error;
  auto cwd = std::filesystem::current_path(error);
  if (!error) launch.cwd = cwd.string();
  return launch;
}

util::Status check_peer_uid(int socket_fd, uid_t expected_uid) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    return os_error("Cannot read the peer's credentials");
  }
  if (peer.uid != expected_uid) {
    return util::fail("The peer runs as user id " + std::to_string(peer.uid) + ", not " +
                      std::to_string(expected_uid));
  }
  return {};
}

SingleInstance::SingleInstance(std::filesystem::path socket_path, Callback on_second_instance,
                               MainThreadPoster poster)
    : socket_path_(std::move(socket_path)), callback_(std::move(on_second_instance)), poster_(std::move(poster)) {}

SingleInstance::~SingleInstance() { cleanup(); }

util::Status SingleInstance::init(AppHandle app) {
  app_ = app.weak();
  auto address = socket_address(socket_path_);
  if (!address) return util::fail(address.error());
  auto lock = FileLock::acquire(lock_path(socket_path_), kLockWait);
  if (!lock) return util::fail(lock.error());

  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto connection = connect_to_running(address.value(), socket_path_);
    if (!connection) return util::fail(connection.error());
    if (connection.value().valid()) return hand_over(std::move(connection).value());

    auto listener = bind_listener(address.value());
    if (!listener) return util::fail(listener.error());
    if (!listener.value().valid()) continue;  // bound by someone else meanwhile: connect to it
    auto inbox = HandoverInbox::start(std::move(listener).value(),
                                      [this](Handover launch) { deliver(std::move(launch)); });
    if (!inbox) {
      remove_own_socket();
      return util::fail(inbox.error());
    }
    inbox_ = std::move(inbox).value();
    return {};
  }
  return util::fail("Cannot take the single-instance socket " + socket_path_.string() +
                    ": another program keeps binding it");
}

util::Status SingleInstance::hand_over(util::UniqueFd connection) {
  if (auto peer = check_peer_uid(connection.get(), ::getuid()); !peer) {
    return util::fail("The single-instance socket " + socket_path_.string() +
                      " is not served by this user: " + peer.error());
  }
  Handover launch = current_launch();
  auto message = encode_handover(launch);
  if (!message) {
    // The running instance only shows its window, whatever a launch says, so
    // a launch whose arguments do not fit hands over without them.
    util::log_line("single instance: " + message.error() + "; handing over without them");
    launch.args.clear();
    message = encode_handover(launch);
    if (!message) return util::fail(message.error());
  }
  if (auto sent = send_all(connection.get(), message.value()); !sent) return sent;
  handed_over_ = true;
  return {};
}

util::Result<util::UniqueFd> SingleInstance::bind_listener(const sockaddr_un& address) {
  // Only after a refused connect under the lock: nobody serves this socket.
  auto replaceable = check_replaceable(socket_path_);
  if (!replaceable) return util::fail(replaceable.error());
  if (replaceable.value() && ::unlink(socket_path_.c_str()) != 0 && errno != ENOENT) {
    return os_error("Cannot remove the stale socket " + socket_path_.string());
  }

  util::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.valid()) return os_error("Cannot create the single-instance socket");
  {
    UmaskScope owner_only(077);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      if (errno == EADDRINUSE) return util::UniqueFd{};
      return os_error("Cannot bind the single-instance socket " + socket_path_.string());
    }
  }
  struct stat info {};
  if (::lstat(socket_path_.c_str(), &info) == 0) {
    socket_device_ = info.st_dev;
    socket_inode_ = info.st_ino;
  }
  // Listening before the lock is released: a launch that connects next must
  // find a socket that takes connections, never one it would remove as dead.
  if (::listen(listener.get(), 16) != 0) {
    auto error = os_error("Cannot listen on the single-instance socket " + socket_path_.string());
    remove_own_socket();
    return error;
  }
  return listener;
}

void SingleInstance::deliver(Handover launch) {
  if (!callback_) return;
  auto posted = poster_(app_.lock(), [callback = callback_, app = app_, launch = std::move(launch)]() mutable {
    callback(app.lock(), std::move(launch.args), std::move(launch.cwd));
  });
  if (!posted) util::log_line("single instance: the second launch was not delivered: " + posted.error());
}

void SingleInstance::remove_own_socket() {
  struct stat info {};
  if (::lstat(socket_path_.c_str(), &info) == 0 && info.st_dev == socket_device_ && info.st_ino == socket_inode_) {
    ::unlink(socket_path_.c_str());
  }
}

void SingleInstance::cleanup() {
  if (!inbox_) return;
  inbox_.reset();  // stops accepting and closes the socket
  // Under the lock, so a launch cannot bind its own socket between our check
  // and our unlink.
  auto lock = FileLock::acquire(lock_path(socket_path_), kLockWait);
  if (!lock) util::log_line("single instance: " + lock.error());
  remove_own_socket();
}

}  // namespace talvero::framework
