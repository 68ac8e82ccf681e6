// Text insertion on a real X server: the GTK clipboard and an XTest
// Control+V from a worker thread paste into a text field of another process
// (a slow one, and with modifiers still held), whose clipboard text is back
// afterwards, a Latin-1 one included; and on a server without XTEST the
// text is copied and the copy is announced to the pages.

#include <poll.h>

#include <algorithm>
#include <array>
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
#include "platform/linux/x11_paste_scout.h"
#include "platform/linux/xcb_key_sender.h"

// Last: Xlib's Status macro clashes with util::Status.
#include "platform/linux/x_display.h"
#include "support/x_selection_owner.h"
#include <X11/extensions/XTest.h>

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

// The helper process with its text field, holding `clipboard_text` on the
// clipboard; `options` go before it (a key delay, say).
class PasteTarget : public testing::HelperProcess {
 public:
  bool start(std::string_view clipboard_text, std::vector<std::string> options = {}) {
    std::vector<std::string> arguments{TALVERO_PASTE_TARGET};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.emplace_back(clipboard_text);
    return HelperProcess::start(arguments);
  }
};

// Keys held through XTest on a connection of the test's own, as a user
// holds them; let go at the end.
class HeldKeys {
 public:
  explicit HeldKeys(std::vector<unsigned> keycodes) : display_(XOpenDisplay(nullptr)), keycodes_(std::move(keycodes)) {
    for (unsigned code : keycodes_) XTestFakeKeyEvent(display_.get(), code, True, CurrentTime);
    XSync(display_.get(), False);
  }
  ~HeldKeys() {
    for (unsigned code : keycodes_) XTestFakeKeyEvent(display_.get(), code, False, CurrentTime);
    XSync(display_.get(), False);
  }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;
  // The keys among them that the server says are down.
  std::vector<unsigned> down() {
    std::array<char, 32> keys{};
    XQueryKeymap(display_.get(), keys.data());
    std::vector<unsigned> found;
    for (unsigned code : keycodes_) {
      if (keys[code / 8] & (1 << (code % 8))) found.push_back(code);
    }
    return found;
  }

 private:
  platform::linux_x11::DisplayPtr display_;
  std::vector<unsigned> keycodes_;
};

struct PasteRun {
  std::vector<std::string> target_options;
  std::vector<unsigned> held;  // keycodes held while the text is inserted
};

// Inserts "dictated\ntext" from a worker thread into the paste target, as
// the pipeline does: the field must receive the dictation (and never the
// user's clipboard text), the user's text must be on the clipboard again
// afterwards, and the held keys still held. Answers the target's lines.
std::string paste_into_target(const PasteRun& run) {
  AppBuilder builder(std::make_shared<GtkBackend>(), "key");
  auto app = builder.build(test_context());
  EXPECT_TRUE(app) << app.error();
  if (!app) return "";

  PasteTarget target;
  std::optional<HeldKeys> held;
  std::vector<unsigned> still_down;
  Outcome outcome;
  std::atomic<bool> inserted{false};
  std::jthread worker;
  const auto deadline = Clock::now() + std::chrono::seconds(60);

  int code = app.value().run([&](AppHandle handle, const RunEvent& event) {
    if (event.kind != RunEventKind::Ready) return;
    if (!target.start(kUsersText, run.target_options)) {
      outcome.check(false, "the paste target starts");
      handle.exit(1);
      return;
    }
    poll_until(handle, deadline, [&] { return target.saw("focus"); }, [&, handle](bool focused) {
      outcome.check(focused, "the paste target has the keyboard focus");
      if (!focused) return handle.exit(1);
      held.emplace(run.held);
      // The pipeline's worker inserts; the main loop keeps running meanwhile.
      worker = std::jthread([&, handle] {
        pipeline::insert_pipeline_text(insertion_context(handle), "dictated\ntext");
        inserted = true;
      });
      poll_until(
          handle, deadline, [&] { return inserted && target.saw("text:dictated text "); },
          [&, handle](bool pasted) {
            outcome.check(pasted, "the text field received \"dictated text \"");
            still_down = held->down();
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
  held.reset();

  for (const auto& failure : outcome.failures) ADD_FAILURE() << failure << "\nthe paste target said:\n" << target.lines();
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(target.saw("text:" + std::string(kUsersText))) << target.lines();
  EXPECT_EQ(still_down, run.held) << "the held keys are no longer held";
  return target.lines();
}

TEST(DesktopInsertion, PastesIntoAnotherProcessAndBringsBackItsClipboardText) {
  TALVERO_REQUIRE_DISPLAY();
  if (!display_has_xtest()) GTEST_SKIP() << "the display has no XTEST extension";
  paste_into_target({});
}

// An application that takes 300 ms over each key press asks for the pasted
// text long after the chord: the user's text must not be back before then.
TEST(DesktopInsertion, ASlowApplicationGetsTheDictationNeverTheUsersClipboard) {
  TALVERO_REQUIRE_DISPLAY();
  if (!display_has_xtest()) GTEST_SKIP() << "the display has no XTEST extension";
  paste_into_target({{"--key-delay=300"}, {}});
}

// Control and Shift still held by the user (the end of a Control+Shift+K
// shortcut): the window gets exactly Control+V, Control is never released,
// Shift is pressed back after the chord, and both are still down afterwards.
TEST(DesktopInsertion, HeldModifiersDoNotChangeThePasteChordAndStayHeld) {
  TALVERO_REQUIRE_DISPLAY();
  if (!display_has_xtest()) GTEST_SKIP() << "the display has no XTEST extension";
  constexpr unsigned kLeftControl = 37, kLeftShift = 50;
  const std::string lines = paste_into_target({{}, {kLeftControl, kLeftShift}});
  const auto v_press = lines.find("key:press:55:");
  ASSERT_NE(v_press, std::string::npos) << lines;
  EXPECT_EQ(lines.substr(v_press, lines.find('\n', v_press) - v_press), "key:press:55:control") << lines;
  EXPECT_EQ(lines.find("key:release:37:"), std::string::npos) << lines;
  EXPECT_NE(lines.find("key:press:50:", v_press), std::string::npos) << lines;
}

// The clipboard's bytes as `target` ("STRING", "UTF8_STRING"), read on a
// connection of its own; none when refused or not answered.
std::optional<std::string> clipboard_as(const char* target) {
  platform::linux_x11::DisplayPtr display(XOpenDisplay(nullptr));
  ::Window window = XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 0, 0, 1, 1, 0, 0, 0);
  const Atom property = XInternAtom(display.get(), "TALVERO_TEST", False);
  XConvertSelection(display.get(), XInternAtom(display.get(), "CLIPBOARD", False),
                    XInternAtom(display.get(), target, False), property, window, CurrentTime);
  XFlush(display.get());
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  XEvent event;
  while (!XCheckTypedWindowEvent(display.get(), window, SelectionNotify, &event)) {
    if (Clock::now() > deadline) return std::nullopt;
    pollfd connection{ConnectionNumber(display.get()), POLLIN, 0};
    ::poll(&connection, 1, 20);
  }
  if (event.xselection.property == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display.get(), window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                     &after, &data);
  std::string bytes(data ? reinterpret_cast<const char*>(data) : "", data ? count : 0);
  if (data) XFree(data);
  return bytes;
}

// A clipboard of Latin-1 bytes offered as STRING alone comes back after a
// prepared dictation, byte for byte as STRING.
TEST(DesktopInsertion, ALatin1ClipboardComesBackByteForByte) {
  TALVERO_REQUIRE_DISPLAY();
  if (!display_has_xtest()) GTEST_SKIP() << "the display has no XTEST extension";
  const std::string latin1 = "caf\xE9 na\xEFve";
  AppBuilder builder(std::make_shared<GtkBackend>(), "key");
  auto app = builder.build(test_context());
  ASSERT_TRUE(app) << app.error();

  PasteTarget target;
  std::optional<talvero::testing::SelectionOwner> owner;
  Outcome outcome;
  std::atomic<bool> inserted{false}, read_back{false};
  std::optional<std::string> as_string, as_utf8;
  std::jthread worker, reader;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  int code = app.value().run([&](AppHandle handle, const RunEvent& event) {
    if (event.kind != RunEventKind::Ready) return;
    if (!target.start(kUsersText)) return handle.exit(1);
    poll_until(handle, deadline, [&] { return target.saw("focus"); }, [&, handle](bool focused) {
      outcome.check(focused, "the paste target has the keyboard focus");
      if (!focused) return handle.exit(1);
      // Latin-1 bytes, every request answered as STRING (as `xclip -t STRING` does).
      owner.emplace(latin1, std::vector<std::string>{"UTF8_STRING", "STRING", "TEXT"}, "STRING");
      worker = std::jthread([&, handle] {
        auto context = insertion_context(handle);
        context.paste_scout = std::make_shared<platform::linux_x11::X11PasteScout>();
        pipeline::PastePreparation preparation(context);
        pipeline::insert_pipeline_text(context, "dictated", &preparation);
        inserted = true;
      });
      poll_until(
          handle, deadline, [&] { return inserted && target.saw("text:dictated "); },
          [&, handle](bool pasted) {
            outcome.check(pasted, "the text field received \"dictated \"");
            // Read off the main thread, which answers for the clipboard.
            reader = std::jthread([&] {
              while (Clock::now() < deadline && (as_string = clipboard_as("STRING")) != latin1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              as_utf8 = clipboard_as("UTF8_STRING");
              read_back = true;
            });
            poll_until(handle, deadline + std::chrono::seconds(15), [&] { return read_back.load(); },
                       [&, handle](bool) { handle.exit(0); });
          });
    });
  });
  for (const auto& failure : outcome.failures) ADD_FAILURE() << failure << "\nthe paste target said:\n" << target.lines();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(as_string, latin1) << "the clipboard as STRING";
  EXPECT_EQ(as_utf8, "caf\xC3\xA9 na\xC3\xAFve") << "the clipboard as UTF8_STRING";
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
