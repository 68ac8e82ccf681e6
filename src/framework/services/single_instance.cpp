#include "framework/services/single_instance.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "util/file_io.h"
#include "util/log.h"

namespace talvero::framework {

namespace {

// How long a connected peer may take to send its message.
constexpr int kReceiveTimeoutMs = 5000;
// How long a second launch waits for the running instance to take its message.
constexpr timeval kSendTimeout{2, 0};

util::Error os_error(std::string_view what) { return util::fail(std::string(what) + ": " + util::os_error_text(errno)); }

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

enum class ReadEnd { Done, Stopped, Failed };

// Reads exactly `size` bytes, giving up at the deadline, at end of stream, or
// when `wake_fd` becomes readable.
ReadEnd read_exactly(int fd, int wake_fd, char* out, std::size_t size,
                     std::chrono::steady_clock::time_point deadline) {
  while (size > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ReadEnd::Failed;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return ReadEnd::Failed;
    if (fds[1].revents != 0) return ReadEnd::Stopped;
    if (fds[0].revents == 0) continue;
    ssize_t got = ::read(fd, out, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return ReadEnd::Failed;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return ReadEnd::Done;
}

}  // namespace

std::filesystem::path single_instance_socket_path(std::string_view identifier) {
  std::string name(identifier);
  for (char& c : name) {
    if (c == '.' || c == '-') c = '_';
  }
  return std::filesystem::path("/tmp") / (name + "_si.sock");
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
  app_ = std::move(app);
  auto address = socket_address(socket_path_);
  if (!address) return util::fail(address.error());

  UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection.valid()) return os_error("Cannot create the single-instance socket");
  // Also bounds connect(): a running instance that stopped accepting must not
  // hold this launch up for ever.
  ::setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &kSendTimeout, sizeof kSendTimeout);
  if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address.value()), sizeof address.value()) == 0) {
    return hand_over(std::move(connection));
  }

  int connect_error = errno;
  if (connect_error != ENOENT && connect_error != ECONNREFUSED) {
    // Say why the file is not ours where that is the reason.
    auto replaceable = check_replaceable(socket_path_);
    if (!replaceable) return util::fail(replaceable.error());
    errno = connect_error;
    return os_error("Cannot reach the running instance at " + socket_path_.string());
  }
  return listen();
}

util::Status SingleInstance::hand_over(UniqueFd connection) {
  if (auto peer = check_peer_uid(connection.get(), ::getuid()); !peer) {
    return util::fail("The single-instance socket " + socket_path_.string() +
                      " is not served by this user: " + peer.error());
  }
  auto message = encode_handover(current_launch());
  if (!message) return util::fail(message.error());
  if (auto sent = send_all(connection.get(), message.value()); !sent) return sent;
  handed_over_ = true;
  return {};
}

util::Status SingleInstance::listen() {
  auto replaceable = check_replaceable(socket_path_);
  if (!replaceable) return util::fail(replaceable.error());
  if (replaceable.value() && ::unlink(socket_path_.c_str()) != 0 && errno != ENOENT) {
    return os_error("Cannot remove the stale socket " + socket_path_.string());
  }

  auto address = socket_address(socket_path_);
  if (!address) return util::fail(address.error());
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.valid()) return os_error("Cannot create the single-instance socket");
  {
    UmaskScope owner_only(077);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address.value()), sizeof address.value()) != 0) {
      return os_error("Cannot bind the single-instance socket " + socket_path_.string());
    }
  }
  struct stat info {};
  if (::lstat(socket_path_.c_str(), &info) == 0) {
    socket_device_ = info.st_dev;
    socket_inode_ = info.st_ino;
  }
  if (::listen(listener.get(), 16) != 0) {
    auto error = os_error("Cannot listen on the single-instance socket " + socket_path_.string());
    ::unlink(socket_path_.c_str());
    return error;
  }
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC));
  if (!wake.valid()) {
    auto error = os_error("Cannot create the single-instance wake-up event");
    ::unlink(socket_path_.c_str());
    return error;
  }

  listen_fd_ = std::move(listener);
  wake_fd_ = std::move(wake);
  accept_thread_ = std::thread([this] { accept_loop(); });
  return {};
}

void SingleInstance::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_.get(), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      util::log_line("single instance: the accept loop stopped: " + util::os_error_text(errno));
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    UniqueFd client(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.valid()) receive(std::move(client));
  }
}

void SingleInstance::receive(UniqueFd client) {
  if (auto peer = check_peer_uid(client.get(), ::getuid()); !peer) {
    util::log_line("single instance: refused a connection: " + peer.error());
    return;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReceiveTimeoutMs);
  unsigned char header[kHandoverHeaderSize] = {};
  auto end = read_exactly(client.get(), wake_fd_.get(), reinterpret_cast<char*>(header), sizeof header, deadline);
  if (end != ReadEnd::Done) {
    if (end == ReadEnd::Failed) util::log_line("single instance: a connection sent no complete message");
    return;
  }
  std::uint32_t length = handover_length(header);
  if (length > kMaxHandoverSize) {
    util::log_line("single instance: refused a message of " + std::to_string(length) + " bytes");
    return;
  }
  std::string json(length, '\0');
  end = read_exactly(client.get(), wake_fd_.get(), json.data(), json.size(), deadline);
  if (end != ReadEnd::Done) {
    if (end == ReadEnd::Failed) util::log_line("single instance: a connection sent no complete message");
    return;
  }
  auto handover = decode_handover(json);
  if (!handover) {
    util::log_line("single instance: " + handover.error());
    return;
  }
  if (!callback_) return;
  auto posted = poster_(app_, [callback = callback_, app = app_, launch = std::move(handover.value())]() mutable {
    callback(app, std::move(launch.args), std::move(launch.cwd));
  });
  if (!posted) util::log_line("single instance: the second launch was not delivered: " + posted.error());
}

void SingleInstance::cleanup() {
  if (accept_thread_.joinable()) {
    std::uint64_t one = 1;
    if (::write(wake_fd_.get(), &one, sizeof one) < 0) {
      util::log_line("single instance: cannot stop the accept thread: " + util::os_error_text(errno));
    }
    accept_thread_.join();
  }
  if (!listen_fd_.valid()) return;
  listen_fd_.reset();
  wake_fd_.reset();
  // Remove the file only while it is still the socket this instance made.
  struct stat info {};
  if (::lstat(socket_path_.c_str(), &info) == 0 && info.st_dev == socket_device_ && info.st_ino == socket_inode_) {
    ::unlink(socket_path_.c_str());
  }
}

}  // namespace talvero::framework
