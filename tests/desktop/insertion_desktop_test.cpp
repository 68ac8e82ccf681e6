// Text insertion on a real X server: the GTK clipboard and an XTest
// Control+V from a worker thread paste into a text field of another process,
// whose clipboard text is back afterwards; and on a server without XTEST the
// text is copied and the copy is announced to the pages.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/access_rules.h"
#include "framework/app.h"
#include "gtk_test_support.h"
#include "helper_process.h"
#include "pipeline/insertion/text_insertion.h"
#include "platform/linux/gtk_clipboard.h"
#include "platform/linux/xcb_key_sender.h"

namespace talvero::framework::gtk {
namespace {

using Clock = std::chrono::steady_clock;
using testing::FixtureAssets;
using testing::Outcome;
using testing::poll_until;
using util::Json;

constexpr std::string_view kUsersText = "the user's own text";

bool display_has_xtest() { return platform::linux_xcb::XcbKeySender().open().ok(); }

Context test_context() {
  Context context;
  context.identity = {"Talvero", "0.0.1", "com.talverohq.test", "talvero"};
  context.access_rules = page_access_rules();
  return context;
}

pipeline::PipelineContext insertion_context(AppHandle app) {
  pipeline::PipelineContext context;
  context.app = app;
  context.clipboard = std::make_shared<platform::linux_gtk::GtkClipboard>();
  context.keys = std::make_shared<platform::linux_xcb::XcbKeySender>();
  return context;
}

// The helper process with its text field, holding `clipboard_text` on the clipboard.
class PasteTarget : public testing::HelperProcess {
 public:
  bool start(std::string_view clipboard_text) {
    return HelperProcess::start({TALVERO_PASTE_TARGET, std::string(clipboard_text)});
  }
};

TEST(DesktopInsertion, PastesIntoAnotherProcessAndBringsBackItsClipboardText) {
  TALVERO_REQUIRE_DISPLAY();
  if (!display_has_xtest()) GTEST_SKIP() << "the display has no XTEST extension";
  AppBuilder builder(std::make_shared<GtkBackend>(), "key");
  auto app = builder.build(test_context());
  ASSERT_TRUE(app) << app.error();

  PasteTarget target;
  Outcome outcome;
  std::atomic<bool> inserted{false};
  std::jthread worker;
  const auto deadline = Clock::now() + std::chrono::seconds(60);

  int code = app.value().run([&](AppHandle handle, const RunEvent& event) {
    if (event.kind != RunEventKind::Ready) return;
    if (!target.start(kUsersText)) {
      outcome.check(false, "the paste target starts");
      handle.exit(1);
      return;
    }
    poll_until(handle, deadline, [&] { return target.saw("focus"); }, [&, handle](bool focused) {
      outcome.check(focused, "the paste target has the keyboard focus");
      if (!focused) return handle.exit(1);
      // The pipeline's worker inserts; the main loop keeps running meanwhile.
      worker = std::jthread([&, handle] {
        pipeline::insert_pipeline_text(insertion_context(handle), "dictated\ntext");
        inserted = true;
      });
      poll_until(
          handle, deadline, [&] { return inserted && target.saw("text:dictated text "); },
          [&, handle](bool pasted) {
            outcome.check(pasted, "the text field received \"dictated text \"");
            poll_until(
                handle, deadline,
                [&] {
                  target.send("clipboard");
                  return target.saw("clipboard:" + std::string(kUsersText));
                },
                [&, handle](bool restored) {
                  outcome.check(restored, "the paste target reads its own text from the clipboard again");
                  handle.exit(0);
                });
          });
    });
  });

  for (const auto& failure : outcome.failures) ADD_FAILURE() << failure << "\nthe paste target said:\n" << target.lines();
  EXPECT_EQ(code, 0);
}

// A page that reports the insertion's events back to the test.
constexpr std::string_view kPage = R"html(<!doctype html><html><body><script>
(async () => {
  const tlv = window.__TLV__;
  for (const name of ["text-copied-to-clipboard", "text-inserted", "processing-error"]) {
    await tlv.listen(name, (event) => tlv.invoke("report", { name, payload: event.payload }));
  }
  tlv.invoke("ready");
})();
</script></body></html>)html";

// ctest runs this case on a private server started without XTEST.
TEST(DesktopInsertion, WithoutXtestTheTextIsCopiedAndTheCopyAnnounced) {
  TALVERO_REQUIRE_DISPLAY();
  if (display_has_xtest()) GTEST_SKIP() << "the display has XTEST; this case runs on a server without it";
  FixtureAssets fixture;
  fixture.add("/index.html", kPage);
  const auto assets = fixture.table();
  Context context = test_context();
  WindowConfig main;
  main.label = "main";
  main.page = "index.html";
  main.title = "Insertion test";
  context.windows = {main};
  context.assets = &assets;

  std::optional<Json> answer;
  std::vector<Json> reports;
  std::optional<std::string> clipboard_after;
  AppBuilder builder(std::make_shared<GtkBackend>(), "key");
  builder.invoke_handler([&](InvokeCall& call) {
    if (call.name == "ready") {
      // As the copy_and_paste_text command does, on the main thread.
      auto insertion = insertion_context(call.app);
      answer = pipeline::insert_text_with_fallback(insertion, "copy me");
      clipboard_after = insertion.clipboard->read_text();
    } else if (call.name == "report") {
      reports.push_back(std::get<Json>(call.payload));
      if (reports.size() == 2) call.app.exit(0);
    } else {
      return false;
    }
    call.responder.resolve(nullptr);
    return true;
  });
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app) << app.error();
  int code = app.value().run([](AppHandle handle, const RunEvent& event) {
    if (event.kind == RunEventKind::Ready) {
      (void)handle.run_on_main_after(std::chrono::seconds(60), [handle] { handle.exit(1); });
    }
  });

  ASSERT_EQ(code, 0) << "the page did not report two events in time";
  EXPECT_EQ(answer, (Json{{"success", false},
                          {"message", "Failed to insert text, text is copied to clipboard. (the application does not "
                                      "have the permission to simulate input)"}}));
  EXPECT_EQ(clipboard_after, "copy me");
  EXPECT_EQ(reports, (std::vector<Json>{
                         {{"name", "text-copied-to-clipboard"}, {"payload", {{"message", "7 characters copied"}}}},
                         {{"name", "text-copied-to-clipboard"},
                          {"payload", {{"message", "Failed to insert text, text is copied to clipboard."}}}}}));
}

}  // namespace
}  // namespace talvero::framework::gtk
