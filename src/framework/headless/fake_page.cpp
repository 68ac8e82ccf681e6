/*
 * Requests go out through the backend's main-thread queue, and each answer comes back through a
 * promise that the reply callback fulfils. Events travel the other way: the backend calls the
 * sink, which logs the event and copies its payload to the matching listeners. The application
 * issues a listener's id, so the sink learns of a listener only after that answer. The sink has
 * its own mutex because deliveries and reads may happen on different threads.
 */
#include "framework/headless/fake_page.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "util/json_text_value.h"

namespace talvero::framework::headless {

// The page's side of event delivery: its listeners and what reached them.
struct FakePage::Sink final : PageSink {
  struct Listener {
    std::uint64_t id;
    std::string event;
    std::string target;  // "any" or a window label
  };

  mutable std::mutex mutex;
  std::vector<ReceivedEvent> received;
  std::vector<Listener> listeners;
  // Keyed by listener id and kept after unlisten, so a test can still read what a removed listener
  // heard.
  std::map<std::uint64_t, std::vector<util::Json>> heard;

  void deliver(const DeliveredEvent& delivered) override {
    std::lock_guard lock(mutex);
    received.push_back({delivered.event, delivered.payload});
    for (const auto& listener : listeners) {
      if (listener.event != delivered.event) continue;
      // An event sent to all reaches every listener; one sent to a window
      // reaches listeners for any target and for that window.
      bool reaches = !delivered.target || listener.target == "any" ||
                     listener.target == *delivered.target;
      // An event for "main" is stored for listeners on "any" and "main", but not for one on
      // "settings".
      if (reaches) heard[listener.id].push_back(delivered.payload);
    }
  }
};

FakePage::FakePage(std::shared_ptr<HeadlessBackend> backend, std::string window_label,
                   FakePageOptions options)
    : backend_(std::move(backend)),
      window_label_(std::move(window_label)),
      options_(std::move(options)),
      sink_(std::make_shared<Sink>()) {
  // The backend keeps only a weak pointer, so the page's own sink_ is what keeps the sink alive.
  backend_->attach_page(window_label_, sink_);
}

std::future<BridgeReply> FakePage::send(std::string cmd, InvokePayload payload) {
  // A promise can only be moved; sharing it keeps the callback copyable. If the callback is
  // destroyed without being called, get() on the future throws broken_promise.
  auto promise = std::make_shared<std::promise<BridgeReply>>();
  auto future = promise->get_future();
  PageRequest request;
  request.window_label = window_label_;
  request.page_uri = options_.origin + "/index.html";
  request.top_frame = options_.top_frame;
  request.key = options_.key.value_or(backend_->invoke_key());
  request.cmd = std::move(cmd);
  request.payload = std::move(payload);
  backend_->send_page_request(std::move(request), [promise](bool ok, util::Json value) {
    BridgeReply reply;
    reply.ok = ok;
    if (ok) {
      // An answer given as written JSON text reaches a real page as the value it stands for.
      auto read = util::read_json_text_value(value);
      // A successful reply can still become a failed one here, when its text cannot be read.
      reply.ok = read.ok();
      if (read) {
        reply.value = std::move(read).value();
      } else {
        reply.error = "the answer is not JSON: " + read.error();
      }
    } else {
      reply.error = value.is_string() ? value.get<std::string>() : util::to_json_text(value);
    }
    promise->set_value(std::move(reply));
  });
  return future;
}

std::future<BridgeReply> FakePage::invoke(std::string cmd, util::Json payload) {
  return send(std::move(cmd), std::move(payload));
}

util::Result<std::uint64_t> FakePage::listen(const std::string& event, const std::string& target) {
  auto reply = send("plugin:event|listen", util::Json{{"event", event}, {"target", target}}).get();
  if (!reply.ok) return util::fail(reply.error);
  if (!reply.value.is_number_unsigned()) return util::fail("listen answered no listener id");
  auto id = reply.value.get<std::uint64_t>();
  std::lock_guard lock(sink_->mutex);
  sink_->listeners.push_back({id, event, target});
  return id;
}

util::Status FakePage::unlisten(const std::string& event, std::uint64_t id) {
  // This blocks until the main thread answers, so calling it on that thread would wait forever.
  auto reply = send("plugin:event|unlisten", util::Json{{"event", event}, {"eventId", id}}).get();
  if (!reply.ok) return util::fail(reply.error);
  std::lock_guard lock(sink_->mutex);
  std::erase_if(sink_->listeners, [id](const Sink::Listener& l) { return l.id == id; });
  return {};
}

std::vector<ReceivedEvent> FakePage::received_events() const {
  std::lock_guard lock(sink_->mutex);
  return sink_->received;
}

std::vector<util::Json> FakePage::listener_payloads(std::uint64_t id) const {
  std::lock_guard lock(sink_->mutex);
  // An unknown id and a listener that heard nothing both give an empty list.
  auto found = sink_->heard.find(id);
  return found == sink_->heard.end() ? std::vector<util::Json>{} : found->second;
}

}  // namespace talvero::framework::headless
