#pragma once
// A page as a test sees it: it sends requests through the bridge exactly as a
// page of a window would (with the right invoke key, our origin and from the
// top frame unless told otherwise), and records the events delivered to it.

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/headless/headless_backend.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::framework::headless {

struct FakePageOptions {
  std::optional<std::string> key = std::nullopt;  // none: the running application's key
  std::string origin = std::string(kPageOrigin);
  bool top_frame = true;
};

struct BridgeReply {
  bool ok = false;
  util::Json value;   // the answer when ok
  std::string error;  // the error text otherwise
};

struct ReceivedEvent {
  std::string event;
  util::Json payload;
};

class FakePage {
 public:
  FakePage(std::shared_ptr<HeadlessBackend> backend, std::string window_label,
           FakePageOptions options = {});

  std::future<BridgeReply> invoke(std::string cmd, util::Json payload);

  // A listener through the bridge ("plugin:event|listen"), for `target` "any"
  // or a window label; waits for the answer (never call it on the main thread).
  util::Result<std::uint64_t> listen(const std::string& event, const std::string& target = "any");
  util::Status unlisten(const std::string& event, std::uint64_t id);

  // Every event delivered to this page, in order.
  std::vector<ReceivedEvent> received_events() const;
  // The payloads one listener was called with, in order.
  std::vector<util::Json> listener_payloads(std::uint64_t id) const;

 private:
  struct Sink;
  std::future<BridgeReply> send(std::string cmd, InvokePayload payload);

  std::shared_ptr<HeadlessBackend> backend_;
  std::string window_label_;
  FakePageOptions options_;
  std::shared_ptr<Sink> sink_;
};

}  // namespace talvero::framework::headless
