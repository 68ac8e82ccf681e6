// Our pages under the product's Content-Security-Policy in a real WebKit
// view: a page that names addresses of another host (an image, a script, a
// style sheet, a fetch, as an assistant answer's Markdown image would) makes
// no request to that host, while our own scheme's scripts and images, data:
// images, bridge calls and events keep working.

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "framework/app.h"
#include "framework/content_policy.h"
#include "framework/gtk/gtk_backend.h"
#include "gtk_test_support.h"
#include "support/fake_backend/fake_backend.h"

namespace talvero::framework::gtk {
namespace {

using testing::FixtureAssets;

constexpr std::string_view kPage = R"html(<!doctype html>
<html><head><title>policy fixture</title>
<link rel="stylesheet" href="FOREIGN/sheet.css">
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

std::string with_foreign(std::string_view text, const std::string& foreign) {
  std::string result(text);
  for (auto at = result.find("FOREIGN"); at != std::string::npos; at = result.find("FOREIGN", at + foreign.size())) {
    result.replace(at, 7, foreign);
  }
  return result;
}

TEST(PagePolicy, NothingLoadsFromAnotherHost) {
  TALVERO_REQUIRE_DISPLAY();
  talvero::testing::FakeBackend foreign_host;
  FixtureAssets fixture;
  fixture.add("/index.html", with_foreign(kPage, foreign_host.base_url()));
  fixture.add("/probe.js", with_foreign(kProbe, foreign_host.base_url()));
  fixture.add("/dot.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)");
  const auto assets = fixture.table();

  Context context = testing::page_context(assets, "Policy test");
  context.content_security_policy = std::string(kOwnPagesOnlyPolicy);

  util::Json report;
  AppBuilder builder(std::make_shared<GtkBackend>(), "test-invoke-key");
  builder.invoke_handler([&](InvokeCall& call) {
    if (call.name == "ready") {
      call.responder.resolve(nullptr);
      (void)call.app.emit("greet", util::Json{{"hello", "world"}});
      return true;
    }
    if (call.name == "report") {
      report = std::get<util::Json>(call.payload);
      call.responder.resolve(nullptr);
      call.app.exit(0);
      return true;
    }
    return false;
  });
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app) << app.error();
  int code = testing::run_to_end(app.value());

  ASSERT_EQ(code, 0) << "the page did not report in time";
  EXPECT_EQ(report, (util::Json{{"inline", "blocked"},
                                {"foreignImage", "failed"},
                                {"foreignScript", "failed"},
                                {"foreignSheet", "failed"},
                                {"foreignFetch", "failed"},
                                {"ownImage", "loaded"},
                                {"dataImage", "loaded"},
                                {"ownFetch", "loaded"},
                                {"event", {{"hello", "world"}}}}));
  std::string seen;
  for (const auto& request : foreign_host.requests()) seen += request.method + " " + request.path + "\n";
  EXPECT_TRUE(seen.empty()) << "the other host was asked for:\n" << seen;
}

}  // namespace
}  // namespace talvero::framework::gtk
