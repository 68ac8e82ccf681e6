// A real WebKit page under the GTK backend, talking through the shipped
// bridge script: the key is injected, commands answer through the reply
// envelope (a large one fetched once), events arrive, and requests with a
// wrong key or bad JSON are refused with their texts. Two windows share one
// web process, and each page's calls still carry its own window's label.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/access_rules.h"
#include "framework/app.h"
#include "framework/gtk/gtk_backend.h"
#include "framework/window.h"
#include "framework/page_bridge.h"
#include "gtk_test_support.h"

namespace talvero::framework::gtk {
namespace {

using testing::FixtureAssets;
using testing::page_context;

constexpr std::string_view kPage = R"html(<!doctype html>
<html><head><title>bridge fixture</title></head><body>
<iframe src="/frame.html"></iframe>
<script>
const frameReport = new Promise((resolve) => window.addEventListener("message", (e) => resolve(e.data)));
(async () => {
  const tlv = window.__TLV__;
  const report = (step, detail) => tlv.invoke("report", { step, detail });
  const raw = (text) => window.webkit.messageHandlers.tlv.postMessage(text)
      .then((r) => (typeof r === "string" ? JSON.parse(r) : r));
  await tlv.listen("greet", (event) => report("event", event.payload));
  report("identity", { label: tlv.windowLabel, platform: tlv.platform });
  try { report("ping", await tlv.invoke("ping", { n: 1 })); } catch (e) { report("ping", { failed: e }); }
  try { await tlv.invoke("no_such_command"); report("unknown", "resolved"); } catch (e) { report("unknown", e); }
  report("wrong-key", await raw(JSON.stringify({ key: "wrong", cmd: "ping", payload: {} })));
  report("bad-json", await raw("{not json"));
  try {
    const large = await tlv.invoke("large");
    report("large", { length: large.length, intact: large === "\u00e9\u2028".repeat(50000) });
  } catch (e) { report("large", { failed: String(e) }); }
  const kept = await raw(JSON.stringify({ key: "test-invoke-key", cmd: "large", payload: {} }));
  const first = await fetch("/.bridge-reply/" + kept.fetch);
  const again = await fetch("/.bridge-reply/" + kept.fetch);
  report("kept-once", { first: first.status, again: again.status });
  report("frame", await frameReport);
})();
</script></body></html>)html";

// A sub-frame of our own origin: the bridge script, and with it the key, goes
// to top frames only, so what a sub-frame sends is refused.
constexpr std::string_view kFrame = R"html(<!doctype html><html><body><script>
window.webkit.messageHandlers.tlv.postMessage(JSON.stringify({ cmd: "ping", payload: {} }))
  .then((reply) => parent.postMessage({ bridge: typeof window.__TLV__, reply: JSON.parse(reply) }, "*"));
</script></body></html>)html";

// These tests wait for the pages for as long as CTest's time limit allows:
// a web process starts slowly on a loaded machine and slower still under the
// sanitizers, so a limit of their own would only be a second, worse guess.
// Each step is printed as it arrives, so a test that CTest stops shows how
// far the pages got.
void progress(const std::string& what) { std::cerr << what << std::endl; }

TEST(GtkBridge, PageTalksThroughTheBridge) {
  TALVERO_REQUIRE_DISPLAY();
  FixtureAssets fixture;
  fixture.add("/index.html", kPage);
  fixture.add("/frame.html", kFrame);
  const auto assets = fixture.table();

  Context context = page_context(assets, "Bridge test");

  std::map<std::string, util::Json> reports;
  const std::vector<std::string> expected = {"event",    "identity", "ping",      "unknown", "wrong-key",
                                             "bad-json", "large",    "kept-once", "frame"};
  AppBuilder builder(std::make_shared<GtkBackend>(), "test-invoke-key");
  builder.invoke_handler([&](InvokeCall& call) {
    const auto& args = std::get<util::Json>(call.payload);
    if (call.name == "ping") {
      call.responder.resolve(util::Json{{"pong", args.value("n", 0)}, {"window", call.window_label}});
      (void)call.app.emit("greet", util::Json{{"hello", "world\xE2\x80\xA8"}});
      return true;
    }
    if (call.name == "large") {
      // Too large to return as one value: the page fetches it.
      std::string large;
      for (int i = 0; i < 50000; ++i) large += "\xC3\xA9\xE2\x80\xA8";
      call.responder.resolve(util::Json(large));
      return true;
    }
    if (call.name == "report") {
      reports[args.value("step", "")] = args.value("detail", util::Json());
      progress("the page reported " + args.value("step", ""));
      call.responder.resolve(nullptr);
      bool all = true;
      for (const auto& step : expected) all = all && reports.contains(step);
      if (all) call.app.exit(0);
      return true;
    }
    return false;
  });
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app) << app.error();
  int code = testing::run_to_end(app.value());

  std::string seen;
  for (const auto& [step, detail] : reports) seen += step + "=" + util::to_json_text(detail) + "\n";
  ASSERT_EQ(code, 0) << "the page reported:\n" << seen;
  EXPECT_EQ(reports["identity"], (util::Json{{"label", "main"}, {"platform", "linux"}}));
  EXPECT_EQ(reports["ping"], (util::Json{{"pong", 1}, {"window", "main"}}));
  EXPECT_EQ(reports["event"], (util::Json{{"hello", "world\xE2\x80\xA8"}}));
  EXPECT_EQ(reports["unknown"], "Command no_such_command not found");
  EXPECT_EQ(reports["wrong-key"], (util::Json{{"ok", false}, {"error", std::string(kWrongKeyText)}}));
  EXPECT_EQ(reports["bad-json"]["ok"], false);
  EXPECT_NE(reports["bad-json"]["error"].get<std::string>().find("Invalid bridge message"), std::string::npos);
  EXPECT_EQ(reports["large"], (util::Json{{"length", 100000}, {"intact", true}})) << seen;
  EXPECT_EQ(reports["kept-once"], (util::Json{{"first", 200}, {"again", 404}})) << seen;
  EXPECT_EQ(reports["frame"]["bridge"], "undefined") << seen;
  EXPECT_EQ(reports["frame"]["reply"], (util::Json{{"ok", false}, {"error", std::string(kWrongKeyText)}})) << seen;
}

// The web processes this test process started.
int web_process_children() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state;
    pid_t parent = 0;
    if (!(stat >> pid >> name >> state >> parent)) continue;
    if (parent == getpid() && name.find("WebKitWebProces") != std::string::npos) ++count;
  }
  return count;
}

// Each page says which window it believes it is in; the label the handler
// sees comes from the view the message came through, never from the page.
constexpr std::string_view kWhoAmI = R"html(<!doctype html><html><body><script>
window.__TLV__.invoke("whoami", { claimed: window.__TLV__.windowLabel, hash: location.hash });
</script></body></html>)html";

TEST(GtkBridge, TwoWindowsShareOneWebProcessAndKeepTheirOwnLabels) {
  TALVERO_REQUIRE_DISPLAY();
  FixtureAssets fixture;
  fixture.add("/index.html", kWhoAmI);
  const auto assets = fixture.table();

  Context context = page_context(assets, "Bridge test");

  std::map<std::string, util::Json> calls;  // by the label the framework gave
  int processes = -1;
  AppBuilder builder(std::make_shared<GtkBackend>(), "test-invoke-key");
  builder.invoke_handler([&](InvokeCall& call) {
    if (call.name != "whoami") return false;
    calls[call.window_label] = std::get<util::Json>(call.payload);
    progress("the page of " + call.window_label + " called");
    call.responder.resolve(nullptr);
    if (calls.size() == 2) {
      processes = web_process_children();
      call.app.exit(0);
    }
    return true;
  });
  builder.setup([](AppHandle app) -> util::Status {
    WindowConfig overlay;
    overlay.label = "recording_overlay";
    overlay.page = "index.html#recording";
    overlay.visible = false;
    overlay.panel = true;
    auto made = app.create_window(overlay);
    if (!made) return util::fail(made.error());
    return {};
  });
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app) << app.error();
  int code = testing::run_to_end(app.value());

  ASSERT_EQ(code, 0);
  EXPECT_EQ(calls["main"], (util::Json{{"claimed", "main"}, {"hash", ""}}));
  EXPECT_EQ(calls["recording_overlay"], (util::Json{{"claimed", "recording_overlay"}, {"hash", "#recording"}}));
  EXPECT_EQ(processes, 1) << "the overlay's view shares the main view's web process";
}

// The first load asks for an answer the native side holds back, then reloads;
// the second window asks for one too and is closed. Both answers are given
// late, from another thread, after their page has gone: nothing breaks, and
// the reloaded page's bridge keeps working.
constexpr std::string_view kLeavingPage = R"html(<!doctype html><html><body><script>
const tlv = window.__TLV__;
(async () => {
  if (location.hash === "#second") {
    tlv.invoke("slow", {});
    await tlv.invoke("asked", {});
    return;
  }
  if (!sessionStorage.getItem("reloaded")) {
    sessionStorage.setItem("reloaded", "1");
    tlv.invoke("slow", {});
    await tlv.invoke("asked", {});
    location.reload();
    return;
  }
  await tlv.invoke("reloaded", {});
  await tlv.invoke("finish", {});
})();
</script></body></html>)html";

TEST(GtkBridge, LateAnswersToAReloadedOrClosedPageAreDropped) {
  TALVERO_REQUIRE_DISPLAY();
  FixtureAssets fixture;
  fixture.add("/index.html", kLeavingPage);
  const auto assets = fixture.table();

  std::vector<Responder> held;
  std::optional<Responder> reloaded;
  bool second_closed = false;
  // Once the second window is gone and the first page has reloaded, the held
  // calls are answered from another thread, as a command's task does.
  auto answer_late = [&] {
    if (!second_closed || !reloaded) return;
    std::thread([&] {
      for (auto& responder : held) responder.resolve("late");
    }).join();
    reloaded->resolve(nullptr);
  };
  AppBuilder builder(std::make_shared<GtkBackend>(), "test-invoke-key");
  builder.invoke_handler([&](InvokeCall& call) {
    progress("the page of " + call.window_label + " called " + call.name);
    if (call.name == "slow") {
      held.push_back(std::move(call.responder));
    } else if (call.name == "asked") {
      call.responder.resolve(nullptr);
      if (call.window_label == "second") {
        (void)call.app.run_on_main([app = call.app, &second_closed, &answer_late] {
          auto window = app.get_window("second");
          if (window) (void)window->close();
          second_closed = true;
          answer_late();
        });
      }
    } else if (call.name == "reloaded") {
      reloaded = std::move(call.responder);
      answer_late();
    } else if (call.name == "finish") {
      call.responder.resolve(nullptr);
      call.app.exit(0);
    } else {
      return false;
    }
    return true;
  });
  builder.setup([](AppHandle app) -> util::Status {
    WindowConfig second;
    second.label = "second";
    second.page = "index.html#second";
    second.visible = false;
    auto made = app.create_window(second);
    if (!made) return util::fail(made.error());
    return {};
  });
  auto app = builder.build(page_context(assets, "Bridge test"));
  ASSERT_TRUE(app) << app.error();
  int code = testing::run_to_end(app.value());

  ASSERT_EQ(code, 0);
  EXPECT_EQ(held.size(), 2u);
}

}  // namespace
}  // namespace talvero::framework::gtk
