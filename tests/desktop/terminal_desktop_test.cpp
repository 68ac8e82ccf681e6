// Pasting into, and copying from, a real xterm: its foreground program reads
// the pasted text byte by byte. It must get the text without control
// characters and without the ^V that Control+V types in a terminal, and the
// copy of its selection must not send Control+C, which would interrupt it.

#include <glib.h>
#include <glib/gstdio.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "framework/app.h"
#include "gtk_test_support.h"
#include "helper_process.h"
#include "pipeline/assistant/selection_copy.h"
#include "pipeline/insertion/text_insertion.h"
#include "platform/linux/gtk_clipboard.h"
#include "platform/linux/xcb_key_sender.h"

namespace talvero::framework::gtk {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Outcome;
using testing::poll_until;

// xterm running the recorder, which writes its report to a file of its own.
class RecordingTerminal {
 public:
  RecordingTerminal() {
    char* folder = g_dir_make_tmp("terminal-test-XXXXXX", nullptr);
    folder_ = folder ? folder : "";
    g_free(folder);
    report_ = folder_ + "/report";
  }
  ~RecordingTerminal() {
    g_unlink(report_.c_str());
    g_rmdir(folder_.c_str());
  }
  bool start() {
    return !folder_.empty() && xterm_.start({TALVERO_XTERM, "-geometry", "40x5+0+0", "-fa", "DejaVu Sans Mono",
                                             "-fs", "10", "-e", TALVERO_TERMINAL_RECORDER, report_});
  }
  std::string report() const {
    std::ifstream in(report_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The terminal's window once its program runs.
  std::optional<std::string> window() const {
    std::istringstream lines(report());
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("ready ", 0) == 0) return line.substr(6);
    }
    return std::nullopt;
  }
  // Every byte the program read, in order.
  std::string bytes() const {
    std::istringstream lines(report());
    std::string all;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("bytes:", 0) != 0) continue;
      for (std::size_t i = 6; i + 1 < line.size(); i += 2) {
        all += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
      }
    }
    return all;
  }
  bool interrupted() const { return report().find("interrupted\n") != std::string::npos; }

 private:
  std::string folder_;
  std::string report_;
  testing::HelperProcess xterm_;
};

bool run_xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  gint status = 0;
  return g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                      &status, nullptr) &&
         g_spawn_check_wait_status(status, nullptr);
}

TEST(DesktopTerminal, XtermGetsItsTextWithoutControlsAndItsSelectionIsCopiedWithoutAnInterrupt) {
  TALVERO_REQUIRE_DISPLAY();
  if (!platform::linux_xcb::XcbKeySender().open().ok()) GTEST_SKIP() << "the display has no XTEST extension";
  AppBuilder builder(std::make_shared<GtkBackend>(), "key");
  Context context;
  context.identity = {"Talvero", "0.0.1", "com.talverohq.test", "talvero"};
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app) << app.error();

  // Normalised by the insertion (line break to space), then its ESC and BEL removed.
  const std::string dictated = "dictated\x1b]2;owned\x07\ntext";
  const std::string expected_bytes = "dictated]2;owned text ";
  RecordingTerminal terminal;
  Outcome outcome;
  std::optional<std::string> copied;
  std::atomic<bool> worker_done{false};
  std::jthread worker;
  const auto deadline = Clock::now() + std::chrono::seconds(60);

  int code = app.value().run([&](AppHandle handle, const RunEvent& event) {
    if (event.kind != RunEventKind::Ready) return;
    if (!terminal.start()) {
      outcome.check(false, "xterm starts");
      return handle.exit(1);
    }
    poll_until(handle, deadline, [&] { return terminal.window().has_value(); }, [&, handle](bool ready) {
      outcome.check(ready, "the program in xterm runs");
      if (!ready) return handle.exit(1);
      const std::string window = *terminal.window();
      // Focus the terminal, then select the word it shows with a double click.
      const bool arranged = run_xdotool({"windowfocus", "--sync", window}) &&
                            run_xdotool({"mousemove", "--window", window, "12", "9", "click", "--repeat", "2",
                                         "--delay", "80", "1"});
      outcome.check(arranged, "xdotool focuses xterm and double-clicks its word");
      if (!arranged) return handle.exit(1);
      poll_until(
          handle, deadline,
          [] { return platform::linux_gtk::GtkClipboard().read_primary_text() == std::string("selectme"); },
          [&, handle](bool selected) {
            outcome.check(selected, "xterm owns the primary selection with its word");
            if (!selected) return handle.exit(1);
            // As the rewrite and the pipeline do, from a worker thread, with one key sender.
            worker = std::jthread([&, handle] {
              pipeline::PipelineContext insertion;
              insertion.app = handle;
              insertion.clipboard = std::make_shared<platform::linux_gtk::GtkClipboard>();
              insertion.keys = std::make_shared<platform::linux_xcb::XcbKeySender>();
              if (auto selection = pipeline::copy_selected_text(insertion)) copied = selection.value().last_read;
              pipeline::insert_pipeline_text(insertion, dictated);
              worker_done = true;
            });
            poll_until(
                handle, deadline, [&] { return worker_done && terminal.bytes().size() >= expected_bytes.size(); },
                [&, handle](bool pasted) {
                  outcome.check(pasted, "the program read the pasted text");
                  handle.exit(0);
                });
          });
    });
  });

  EXPECT_EQ(code, 0);
  for (const auto& failure : outcome.failures) ADD_FAILURE() << failure << "\nreport:\n" << terminal.report();
  EXPECT_EQ(copied, "selectme");
  // Keys reach the program in the order they were sent: had the copy sent
  // Control+C, the interrupt would be reported before the pasted bytes.
  EXPECT_FALSE(terminal.interrupted());
  EXPECT_EQ(terminal.bytes(), expected_bytes) << "no ^V (0x16), ESC or BEL may reach the program";
}

}  // namespace
}  // namespace talvero::framework::gtk
