#pragma once
// A stand-in for the backend on 127.0.0.1 (an ephemeral port) for tests:
// programmable answers per route, a log of every request, slow answers and a
// closed port.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace talvero::testing {

struct FakeAnswer {
  FakeAnswer(int status_code = 200, std::string body_text = "{}", std::string type = "application/json")
      : status(status_code), body(std::move(body_text)), content_type(std::move(type)) {}
  // Held back this long (ended early when the server stops).
  FakeAnswer& delayed(std::chrono::milliseconds hold) {
    delay = hold;
    return *this;
  }
  FakeAnswer& with_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  // Held back until the next `release_held` (or until the server stops),
  // however long that is.
  FakeAnswer& held() {
    held_back = true;
    return *this;
  }
  // Sent chunked, with no Content-Length.
  FakeAnswer& without_length() {
    chunked = true;
    return *this;
  }

  // The body goes out `piece` bytes at a time with `pause` before each later
  // piece (ended early when the server stops).
  FakeAnswer& trickled(std::size_t piece, std::chrono::milliseconds pause) {
    trickle_piece = piece;
    trickle_pause = pause;
    return *this;
  }
  // Only the first `bytes` of the body go out; then the answer stays silent
  // until the server stops. The head still announces the whole length.
  FakeAnswer& stalls_after(std::size_t bytes) {
    stall_after = bytes;
    return *this;
  }

  int status;
  std::string body;
  std::string content_type;
  std::chrono::milliseconds delay{0};
  bool held_back = false;
  std::vector<std::pair<std::string, std::string>> headers;
  bool chunked = false;
  std::size_t trickle_piece = 0;  // 0: the body in one piece
  std::chrono::milliseconds trickle_pause{0};
  std::optional<std::size_t> stall_after;
};

// One part of a multipart form request.
struct RecordedPart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

struct RecordedRequest {
  std::string method;
  std::string path;                                // without the query
  std::multimap<std::string, std::string> query;  // decoded parameters
  std::multimap<std::string, std::string> headers;
  std::string body;  // empty for a multipart form: see `parts`
  // A multipart form's parts, sorted by name (the server does not keep
  // their order).
  std::vector<RecordedPart> parts;
  // When the whole request had arrived.
  std::chrono::steady_clock::time_point received_at;

  // The first header of that name (compared without case), or none.
  std::optional<std::string> header(const std::string& name) const;
};

class FakeBackend {
 public:
  FakeBackend();
  ~FakeBackend();
  FakeBackend(const FakeBackend&) = delete;
  FakeBackend& operator=(const FakeBackend&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string base_url() const;

  // Every later request of this method and path gets this answer. A route
  // without an answer gets 404 {"error":"no route"}.
  void answer(const std::string& method, const std::string& path, FakeAnswer answer);
  // The next requests of the route get these answers in turn; the last one stays.
  void answer_in_turn(const std::string& method, const std::string& path, std::vector<FakeAnswer> answers);

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_to(const std::string& method, const std::string& path) const;
  // Waits until at least `count` requests arrived, or the deadline passed.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds deadline) const;
  // Sends the held answers of the requests that have arrived; later ones are
  // held until the next call.
  void release_held();
  // Forgets the answers and the log.
  void reset();

  // A port on 127.0.0.1 that refuses connections: bound, never listening,
  // and held until the test process ends.
  static int closed_port();

 private:
  FakeAnswer next_answer(const std::string& method, const std::string& path);
  void hold_back(std::chrono::milliseconds delay);
  // Sends `answer`'s body in the pieces it asks for; false once it stalls.
  bool provide_body(const FakeAnswer& answer, std::size_t offset, std::function<bool(const char*, std::size_t)> write);

  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::uint64_t releases_ = 0;
  std::map<std::pair<std::string, std::string>, std::vector<FakeAnswer>> answers_;
  std::vector<RecordedRequest> log_;
};

}  // namespace talvero::testing
