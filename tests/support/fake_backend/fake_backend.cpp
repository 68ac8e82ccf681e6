/*
 * Runs an HTTP server on its own thread, with one handler for five methods. The handler logs the
 * request, takes the route's next answer, waits as that answer asks, and then sends it whole,
 * chunked or in pieces. One mutex guards the log, the answers, the release count and the stop
 * flag. One condition variable wakes both the waiting handlers and the tests that wait for
 * requests, so each waiter checks its own condition again.
 */
#include "support/fake_backend/fake_backend.h"

#include <httplib.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace talvero::testing {

// Walks the whole map because its keys are ordered with case: a lookup of "content-type" would
// miss "Content-Type".
std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

FakeBackend::FakeBackend() : server_(std::make_unique<httplib::Server>()) {
  auto handle = [this](const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded{request.method, request.path, {}, {}, request.body, {}, std::chrono::steady_clock::now()};
    for (const auto& [key, value] : request.params) recorded.query.emplace(key, value);
    for (const auto& [name, part] : request.files) {
      recorded.parts.push_back(RecordedPart{part.name, part.filename, part.content_type, part.content});
    }
    for (const auto& [key, value] : request.headers) {
      // cpp-httplib adds these itself; they did not come from the client.
      if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT") continue;
      recorded.headers.emplace(key, value);
    }
    // A release counts for a request once it is in the log, where tests see it.
    std::uint64_t arrived_before = 0;
    {
      std::lock_guard lock(mutex_);
      log_.push_back(std::move(recorded));
      // Read under the same lock that logs the request. If it were read later, a test could see
      // the request and release it first; the handler would then take the new count as its
      // starting point and wait for another release.
      arrived_before = releases_;
    }
    changed_.notify_all();
    FakeAnswer answer = next_answer(request.method, request.path);
    hold_back(answer.delay);
    if (answer.held_back) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || releases_ != arrived_before; });
    }
    response.status = answer.status;
    for (const auto& [key, value] : answer.headers) response.set_header(key, value);
    if (answer.trickle_piece > 0 || answer.stall_after) {
      // The provider runs after this handler has returned, so it holds its own copy of the answer.
      // The full body size is announced even if a stall cuts the body short.
      response.set_content_provider(answer.body.size(), answer.content_type,
                                    [this, answer](size_t offset, size_t, httplib::DataSink& sink) {
                                      return provide_body(answer, offset, [&](const char* data, std::size_t size) {
                                        return sink.write(data, size);
                                      });
                                    });
    } else if (answer.chunked) {
      // Reached only without pieces or a stall. done() ends the chunked body; without it the
      // server would ask for more data.
      response.set_chunked_content_provider(answer.content_type, [body = answer.body](size_t, httplib::DataSink& sink) {
        sink.write(body.data(), body.size());
        sink.done();
        return true;
      });
    } else {
      response.set_content(answer.body, answer.content_type.c_str());
    }
  };
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  server_->Put(".*", handle);
  server_->Patch(".*", handle);
  server_->Delete(".*", handle);
  // Binding comes before the thread starts, so the port is known when the constructor returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake backend: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Bound already, so connections queue up; wait only until it serves them.
  // (stop() only ends a loop that runs, so the destructor needs this too).
  for (int tries = 0; !server_->is_running(); ++tries) {
    // At least five seconds: 5000 waits of one millisecond.
    if (tries == 5000) throw std::runtime_error("fake backend: server did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The flag is set and announced before the server is stopped, because handlers in a held, delayed
// or stalled answer wait for it, and the join could not finish while they do.
FakeBackend::~FakeBackend() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakeBackend::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

// A list of one never runs out, since next_answer keeps the last entry.
void FakeBackend::answer(const std::string& method, const std::string& path, FakeAnswer answer) {
  answer_in_turn(method, path, {std::move(answer)});
}

void FakeBackend::answer_in_turn(const std::string& method, const std::string& path,
                                 std::vector<FakeAnswer> answers) {
  std::lock_guard lock(mutex_);
  // Replaces what was left of the route's earlier answers; nothing is appended.
  answers_[{method, path}] = std::move(answers);
}

// With answers A and B, three requests get A, B and B: the front is removed only while another one
// follows it.
FakeAnswer FakeBackend::next_answer(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  auto found = answers_.find({method, path});
  if (found == answers_.end() || found->second.empty()) {
    return FakeAnswer(404, R"({"error":"no route"})");
  }
  auto& queue = found->second;
  FakeAnswer answer = queue.front();
  if (queue.size() > 1) queue.erase(queue.begin());
  return answer;
}

// A count rather than a flag, so nothing has to be reset. A request logged at count 1 goes on once
// the count is 2, and one logged after that waits for 3.
void FakeBackend::release_held() {
  {
    std::lock_guard lock(mutex_);
    ++releases_;
  }
  changed_.notify_all();
}

void FakeBackend::hold_back(std::chrono::milliseconds delay) {
  if (delay.count() <= 0) return;
  std::unique_lock lock(mutex_);
  // Other news on the condition variable, such as a new request, does not shorten the delay; only
  // stopping does.
  changed_.wait_for(lock, delay, [this] { return stopping_; });
}

// Called again with the offset reached so far. With a body of 10 bytes, pieces of 4 and a stall
// after 6, it writes bytes 0 to 3, then 4 and 5, and at offset 6 waits for the stop and returns
// false, which breaks off the response.
bool FakeBackend::provide_body(const FakeAnswer& answer, std::size_t offset,
                               std::function<bool(const char*, std::size_t)> write) {
  if (answer.stall_after && offset >= *answer.stall_after) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopping_; });
    return false;
  }
  if (offset > 0) hold_back(answer.trickle_pause);
  std::size_t end = answer.body.size();
  if (answer.trickle_piece > 0) end = std::min(end, offset + answer.trickle_piece);
  if (answer.stall_after) end = std::min(end, *answer.stall_after);
  return write(answer.body.data() + offset, end - offset);
}

std::vector<RecordedRequest> FakeBackend::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<RecordedRequest> FakeBackend::requests_to(const std::string& method, const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> matching;
  for (const auto& request : log_) {
    if (request.method == method && request.path == path) matching.push_back(request);
  }
  return matching;
}

// Counts what is in the log since the last reset, so requests that came before the call count too.
bool FakeBackend::wait_for_requests(std::size_t count, std::chrono::milliseconds deadline) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, deadline, [&] { return log_.size() >= count; });
}

// The release count stays as it is, because handlers that are still waiting compare against it.
void FakeBackend::reset() {
  std::lock_guard lock(mutex_);
  answers_.clear();
  log_.clear();
}

int FakeBackend::closed_port() {
  // The socket stays bound, never listening, until the test process ends:
  // connecting to it is refused, and no other server can take the port in
  // the meantime (a port closed again could be reused by a parallel test).
  struct ReservedPorts {
    std::mutex mutex;
    std::vector<int> fds;
    ~ReservedPorts() {
      for (int fd : fds) ::close(fd);
    }
  };
  static ReservedPorts reserved;

  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("fake backend: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname then writes the chosen one back into
  // the address.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
               ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (!bound) {
    ::close(fd);
    throw std::runtime_error("fake backend: cannot find a free port");
  }
  std::lock_guard lock(reserved.mutex);
  reserved.fds.push_back(fd);
  return ntohs(address.sin_port);
}

}  // namespace talvero::testing
