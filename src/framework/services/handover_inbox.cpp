/*
 * Receives launches handed over by other processes, using one thread that polls the listener, a
 * wake-up event and every open connection together. Each connection is read in pieces as its bytes
 * arrive, first the header and then the JSON whose length it gives; a complete message is decoded
 * and passed to the callback. Connections leave the list when they finish, fail, run out of time
 * or are pushed out by newer ones. The list belongs to the thread alone, so it needs no lock.
 */
#include "framework/services/handover_inbox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "framework/services/single_instance.h"
#include "util/file_io.h"
#include "util/guard.h"
#include "util/log.h"

namespace talvero::framework {

namespace {

// Receive deadlines are real time on the socket, never an application clock.
using SocketTime = std::chrono::steady_clock;

// One accepted connection and what it has sent so far: the header, then the
// JSON it announced.
struct Connection {
  util::UniqueFd fd;
  SocketTime::time_point deadline;
  std::string received;
  std::size_t wanted = kHandoverHeaderSize;  // the size of the part being read
  bool have_header = false;
  // Set instead of erasing at once, so positions in the list keep matching the poll entries until
  // the round is over.
  bool finished = false;
};

enum class Progress { Waiting, Complete, Dropped };

// Reads what the connection has sent so far, without waiting.
Progress read_available(Connection& connection) {
  char buffer[4096];
  for (;;) {
    // Tested before reading because an announced length of 0 is already complete here; a read of 0
    // bytes would return 0 and look like a closed connection.
    if (connection.have_header && connection.received.size() == connection.wanted) return Progress::Complete;
    // Never asks for more than the current part, so no JSON bytes end up behind the header.
    std::size_t want = std::min(sizeof buffer, connection.wanted - connection.received.size());
    ssize_t got = ::read(connection.fd.get(), buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::Waiting;
    // Zero means the peer closed before the part was complete.
    if (got <= 0) {
      util::log_line("single instance: a connection sent no complete message");
      return Progress::Dropped;
    }
    connection.received.append(buffer, static_cast<std::size_t>(got));
    if (connection.have_header || connection.received.size() < kHandoverHeaderSize) continue;
    unsigned char header[kHandoverHeaderSize];
    std::memcpy(header, connection.received.data(), kHandoverHeaderSize);
    std::uint32_t length = handover_length(header);
    // Refused on the header alone, before any of the body is collected.
    if (length > kMaxHandoverSize) {
      util::log_line("single instance: refused a message of " + std::to_string(length) + " bytes");
      return Progress::Dropped;
    }
    connection.have_header = true;
    connection.received.clear();
    connection.wanted = length;
  }
}

int milliseconds_until(SocketTime::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SocketTime::now()).count();
  // The count was cut to whole milliseconds, so one is added to keep poll from waking just before
  // the deadline: 10.4 ms left gives 11. A deadline already past gives 0, never a negative value,
  // which poll would take as no limit.
  return static_cast<int>(std::clamp<std::int64_t>(left + 1, 0, 60'000));
}

}  // namespace

util::Result<std::unique_ptr<HandoverInbox>> HandoverInbox::start(util::UniqueFd listener, Deliver deliver) {
  // A connection that goes away between the poll and the accept must not
  // leave the thread waiting in accept.
  int flags = ::fcntl(listener.get(), F_GETFL);
  if (flags < 0 || ::fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return util::fail("Cannot configure the single-instance socket: " + util::os_error_text(errno));
  }
  util::UniqueFd wake(::eventfd(0, EFD_CLOEXEC));
  if (!wake.valid()) {
    return util::fail("Cannot create the single-instance wake-up event: " + util::os_error_text(errno));
  }
  auto inbox = std::make_unique<HandoverInbox>(Key{}, std::move(listener), std::move(wake), std::move(deliver));
  // Started last, when all that `run` uses is in place. The raw pointer stays good because the
  // object does not move with its unique_ptr and the destructor joins the thread.
  inbox->thread_ = std::thread([raw = inbox.get()] { (void)util::guarded("single-instance", [raw] { raw->run(); }); });
  return inbox;
}

HandoverInbox::HandoverInbox(Key, util::UniqueFd listener, util::UniqueFd wake, Deliver deliver)
    : listener_(std::move(listener)), wake_(std::move(wake)), deliver_(std::move(deliver)) {}

// Must not run on the inbox's own thread, for example from inside `deliver`, because a thread
// cannot join itself.
HandoverInbox::~HandoverInbox() {
  if (!thread_.joinable()) return;
  std::uint64_t one = 1;
  if (::write(wake_.get(), &one, sizeof one) < 0) {
    util::log_line("single instance: cannot stop the accept thread: " + util::os_error_text(errno));
  }
  thread_.join();
}

void HandoverInbox::run() {
  std::vector<Connection> connections;
  std::vector<pollfd> fds;
  for (;;) {
    auto now = SocketTime::now();
    std::erase_if(connections, [now](const Connection& connection) {
      if (connection.deadline > now) return false;
      util::log_line("single instance: a connection sent no complete message");
      return true;
    });
    // Slot 0 is the listener and slot 1 the wake-up event, so connection i is found at slot i + 2.
    fds.assign({pollfd{listener_.get(), POLLIN, 0}, pollfd{wake_.get(), POLLIN, 0}});
    // With no connection open there is no deadline to watch, and poll waits without a limit;
    // otherwise the nearest deadline sets the wait.
    int timeout = -1;
    for (const auto& connection : connections) {
      fds.push_back(pollfd{connection.fd.get(), POLLIN, 0});
      int left = milliseconds_until(connection.deadline);
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      util::log_line("single instance: the accept loop stopped: " + util::os_error_text(errno));
      return;
    }
    // Stopping comes before any other work; connections still half read are closed with the list.
    if (fds[1].revents != 0) return;

    for (std::size_t i = 0; i < connections.size(); ++i) {
      if (fds[i + 2].revents == 0) continue;
      auto& connection = connections[i];
      auto progress = read_available(connection);
      if (progress == Progress::Waiting) continue;
      connection.finished = true;
      if (progress != Progress::Complete) continue;
      auto launch = decode_handover(connection.received);
      if (!launch) {
        util::log_line("single instance: " + launch.error());
        continue;
      }
      // Runs on this thread, so the callback should return soon: no connection is read meanwhile,
      // yet their deadlines go on.
      deliver_(std::move(launch).value());
    }
    std::erase_if(connections, [](const Connection& connection) { return connection.finished; });

    // Accepting comes after the reading loop, since a connection added earlier would have no slot
    // in `fds`. One is taken per round; if more are queued, the listener is still readable and the
    // next poll returns at once.
    if (fds[0].revents == 0) continue;
    // Non-blocking, because `read_available` relies on EAGAIN to tell that nothing more has
    // arrived.
    util::UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!client.valid()) continue;
    // Checked before the limit below, so a refused peer pushes out no other connection.
    if (auto peer = check_peer_uid(client.get(), ::getuid()); !peer) {
      util::log_line("single instance: refused a connection: " + peer.error());
      continue;
    }
    if (connections.size() == kMaxConnections) {
      util::log_line("single instance: too many connections at once; dropped the oldest");
      // New connections are added at the end, so the first is the oldest and also the nearest to
      // its deadline.
      connections.erase(connections.begin());
    }
    Connection connection;
    connection.fd = std::move(client);
    connection.deadline = SocketTime::now() + kReceiveLimit;
    connections.push_back(std::move(connection));
  }
}

}  // namespace talvero::framework
