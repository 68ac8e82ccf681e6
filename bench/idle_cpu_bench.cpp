// The application's CPU while idle, over a window of 10 s, with a large store
// (300 dictionary entries, 5,000 history items): once with the shortcut
// manager and the key listener running on the X11 key source, and once, as
// the floor, the same application without a key source, where both threads
// end at start. The ratio is the cost of the two threads (they sleep until a
// key, a stored setting or a stop wakes them).
//
// Each run is a child process on the current display (run it under xvfb-run)
// with a scratch home, a private single-instance socket and a closed backend
// port. CPU is the child's and its descendants' (the web processes) user and
// system time from /proc, taken once start-up has settled.
//
// Usage: idle_cpu_bench [SECONDS]

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/run.h"
#include "commands/dispatch_command.h"
#include "framework/gtk/gtk_backend.h"
#include "platform/linux/x11_accessibility_trust.h"
#include "platform/linux/x11_key_source.h"
#include "platform/linux/xlib_threads.h"
#include "bench_store.h"
#include "process_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace talvero;

// The child: the application on the display, with or without the key source.
[[noreturn]] void run_application(const fs::path& home, bool with_keys) {
  bench::use_bench_home(home);
  namespace gtk = framework::gtk;
  namespace x11 = platform::linux_x11;
  if (!x11::init_xlib_threads() || !gtk::open_display()) std::_Exit(app::kStartFailedStatus);
  app::RunOptions options;
  options.invoke_handler = commands::dispatch_command;
  options.single_instance_socket = home / "instance.sock";
  if (with_keys) options.key_source = std::make_shared<x11::X11KeySource>();
  options.accessibility_trust = std::make_shared<x11::X11AccessibilityTrust>();
  std::_Exit(app::run(std::make_shared<gtk::GtkBackend>(), std::move(options)));
}

// Starts the application, waits until a second passes with under 5 % of a
// core (at most 60 s: start-up loads the pages), measures, and ends it.
double measure(bool with_keys, std::chrono::seconds window) {
  const fs::path home = bench::make_bench_home(5000);
  if (home.empty()) return -1;

  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) run_application(home, with_keys);
  double share = -1;
  if (child > 0) {
    bench::wait_until_idle(child, std::chrono::seconds(60));
    share = bench::tree_cpu_share(child, window);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  fs::remove_all(home);
  return share;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "idle_cpu_bench needs a display: run it under xvfb-run\n");
    return 2;
  }
  const std::chrono::seconds window(argc > 1 ? std::atoi(argv[1]) : 10);
  const double with_keys = measure(true, window);
  const double floor = measure(false, window);
  std::printf("idle CPU over %lld s, 300 dictionary entries, 5000 history items\n",
              static_cast<long long>(window.count()));
  std::printf("  shortcut manager and key listener running: %6.2f %% of a core\n", with_keys * 100);
  std::printf("  floor, the same application without them: %6.2f %% of a core\n", floor * 100);
  if (floor > 0) std::printf("  ratio: %.2f\n", with_keys / floor);
  return with_keys < 0 || floor < 0 ? 1 : 0;
}
