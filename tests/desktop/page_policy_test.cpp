// Our pages under the product's Content-Security-Policy in a real WebKit
// view: a page that names addresses of another host (an image, a script, a
// style sheet, a fetch, as an assistant answer's Markdown image would) makes
// no request to that host, while our own scheme's scripts and images, data:
// images, bridge calls and events keep working. Nor does the view open a
// connection to that host by itself (preconnect and DNS prefetch hints).

#include <poll.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "framework/app.h"
#include "framework/content_policy.h"
#include "framework/gtk/gtk_backend.h"
#include "gtk_test_support.h"
#include "support/fake_backend/fake_backend.h"

namespace talvero::framework::gtk {
namespace {

using testing::FixtureAssets;

// FOREIGN and LISTENER are marks that with_hosts turns into real addresses before the page is
// served. The inline script leaves a flag behind only if it was allowed to run. The probe is a
// module and so deferred: it starts after the document is parsed, when the inline script has
// already had its chance.
constexpr std::string_view kPage = R"html(<!doctype html>
<html><head><title>policy fixture</title>
<link rel="stylesheet" href="FOREIGN/sheet.css">
<link rel="preconnect" href="LISTENER/">
<link rel="dns-prefetch" href="LISTENER/">
</head><body>
<script>window.inlineRan = true;</script>
<script type="module" src="/probe.js"></script>
</body></html>)html";

// Each probe settles as loaded or failed; every result goes back in one report.
constexpr std::string_view kProbe = R"js(
const tlv = window.__TLV__;
const settle = (element) => new Promise((resolve) => {
  element.onload = () => resolve("loaded");
  element.onerror = () => resolve("failed");
});
const image = (src) => { const img = new Image(); const done = settle(img); img.src = src; return done; };
const script = (src) => {
  const s = document.createElement("script"); const done = settle(s); s.src = src; document.head.append(s); return done;
};
const sheet = (href) => {
  const l = document.createElement("link"); l.rel = "stylesheet"; const done = settle(l); l.href = href;
  document.head.append(l); return done;
};
const hint = document.createElement("link");
hint.rel = "preconnect";
hint.href = "LISTENER/later";
document.head.append(hint);
let greet;
const greeted = new Promise((resolve) => { greet = resolve; });
await tlv.listen("greet", (event) => greet(event.payload));
const report = {
  inline: window.inlineRan === true ? "ran" : "blocked",
  foreignImage: await image("FOREIGN/x.png?q=where-and-when"),
  foreignScript: await script("FOREIGN/x.js"),
  foreignSheet: await sheet("FOREIGN/x.css"),
  foreignFetch: await fetch("FOREIGN/data").then(() => "loaded", () => "failed"),
  ownImage: await image("/dot.svg"),
  dataImage: await image("data:image/svg+xml," + encodeURIComponent(
      '<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>')),
  ownFetch: await fetch("/dot.svg").then((r) => (r.ok ? "loaded" : "failed"), () => "failed"),
};
await tlv.invoke("ready");
report.event = await greeted;
await tlv.invoke("report", report);
)js";

// Replaces each occurrence of `mark`. The search goes on behind the inserted text, so a
// replacement that itself contains the mark is not expanded again and the loop ends.
std::string replaced(std::string_view text, std::string_view mark, const std::string& by) {
  std::string result(text);
  for (auto at = result.find(mark); at != std::string::npos; at = result.find(mark, at + by.size())) {
    result.replace(at, mark.size(), by);
  }
  return result;
}

// Page and probe both pass through here with the same two addresses, so the checks on the two
// hosts cover what either of them names.
std::string with_hosts(std::string_view text, const std::string& foreign, const std::string& listener) {
  return replaced(replaced(text, "FOREIGN", foreign), "LISTENER", listener);
}

// A port on 127.0.0.1 that counts the TCP connections made to it, whether
// or not a request follows.
class ConnectionCounter {
 public:
  ConnectionCounter() {
    // Zeroed, so the port is 0 and bind lets the system pick a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The order matters: getsockname can tell the chosen port only after bind, and a client can
    // connect only once listen succeeded.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, when the socket listens and the port is known.
    counting_ = std::jthread([this](const std::stop_token& stop) {
      while (!stop.stop_requested()) {
        pollfd waiting{fd_, POLLIN, 0};
        // The 50 ms limit lets the loop notice a stop request when nobody connects; a timeout or
        // an error just goes round again.
        if (::poll(&waiting, 1, 50) <= 0) continue;
        int client = ::accept(fd_, nullptr, nullptr);
        if (client >= 0) {
          // Counted on accept and closed without reading, so a connection opened ahead of time
          // counts although it never sends a byte.
          ++connections_;
          ::close(client);
        }
      }
    });
  }
  ~ConnectionCounter() {
    // Assigning an empty jthread asks the old one to stop and joins it. Only then may the
    // descriptor be closed, as the loop still polls it until that point.
    counting_ = {};
    ::close(fd_);
  }
  // The thread holds `this` and the object owns the socket, so it must stay where it was made.
  ConnectionCounter(const ConnectionCounter&) = delete;
  ConnectionCounter& operator=(const ConnectionCounter&) = delete;

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }

 private:
  int fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port_ = 0;
  // Atomic, because the thread raises it while the test may read it.
  std::atomic<int> connections_{0};
  std::jthread counting_;
};

TEST(PagePolicy, NothingLoadsFromAnotherHost) {
  TALVERO_REQUIRE_DISPLAY();
  // Two hosts for two kinds of evidence: this one records requests, while the listener also sees a
  // bare connection, which would leave no request here.
  talvero::testing::FakeBackend foreign_host;
  ConnectionCounter listener;
  FixtureAssets fixture;
  fixture.add("/index.html", with_hosts(kPage, foreign_host.base_url(), listener.base_url()));
  fixture.add("/probe.js", with_hosts(kProbe, foreign_host.base_url(), listener.base_url()));
  fixture.add("/dot.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)");
  const auto assets = fixture.table();

  Context context = testing::page_context(assets, "Policy test");
  context.content_security_policy = std::string(kOwnPagesOnlyPolicy);

  // Filled by the handler through a reference, so it is declared before the application and
  // outlives it.
  util::Json report;
  AppBuilder builder(std::make_shared<GtkBackend>(), "test-invoke-key");
  // Two calls drive the test: "ready" makes the handler send the event, and "report" delivers the
  // results and ends the run. Other names answer false.
  builder.invoke_handler([&](InvokeCall& call) {
    if (call.name == "ready") {
      // The probe subscribed to "greet" before it called "ready" and keeps the payload in a
      // promise, so the event is not lost whether it arrives before or after this answer.
      call.responder.resolve(nullptr);
      (void)call.app.emit("greet", util::Json{{"hello", "world"}});
      return true;
    }
    if (call.name == "report") {
      report = std::get<util::Json>(call.payload);
      call.responder.resolve(nullptr);
      // Gives the exit code 0 that the test checks below; it is reached only once the report is
      // stored.
      call.app.exit(0);
      return true;
    }
    return false;
  });
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app) << app.error();
  int code = testing::run_to_end(app.value());

  // Stops here when no report came, rather than comparing an empty one.
  ASSERT_EQ(code, 0) << "the page did not report in time";
  // Compares the whole object, so a missing or extra entry fails too. The "loaded" entries show
  // that the probe can tell success from failure; without them a view that loads nothing would
  // pass.
  EXPECT_EQ(report, (util::Json{{"inline", "blocked"},
                                {"foreignImage", "failed"},
                                {"foreignScript", "failed"},
                                {"foreignSheet", "failed"},
                                {"foreignFetch", "failed"},
                                {"ownImage", "loaded"},
                                {"dataImage", "loaded"},
                                {"ownFetch", "loaded"},
                                {"event", {{"hello", "world"}}}}));
  // Collected as text so that a failure names each request, not just their number.
  std::string seen;
  for (const auto& request : foreign_host.requests()) seen += request.method + " " + request.path + "\n";
  EXPECT_TRUE(seen.empty()) << "the other host was asked for:\n" << seen;
  // Covers the two hints in the page's head and the preconnect link the probe adds by script.
  EXPECT_EQ(listener.connections(), 0) << "the view connected to a host named only in a hint";
}

}  // namespace
}  // namespace talvero::framework::gtk
