// Start-up, idle memory, idle CPU and idle wake-ups of the application, and
// its Transcriptions page, against a floor: startup_floor, a bare WebKitGTK
// window of its own (none of the application's code) that serves the same
// built front end from its files and answers the page's calls from the same
// store file, so it draws the same view by the shortest route.
//
// Each run execs the application (this program with --app) or the floor as a
// child in a scratch home (private single-instance socket, closed backend
// port) on the current display: run it under xvfb-run. The rows, for 0 and
// 10,000 history items, each against the floor of the same store in the same
// round:
// - exec → content: from just before the exec to the last paint on the
//   screen (X Damage on every window) after the main view has asked for its
//   data, after which the screen stays still for kStill and the process tree
//   is idle;
// - idle memory: PSS summed over the process tree (the web processes too,
//   shared pages counted once), once start-up has settled;
// - idle CPU and wake-ups: the tree's user and system time, and the context
//   switches of all its threads, over the idle window after that;
// - click → Transcriptions drawn: a click (XTest) on the sidebar's
//   "Transcriptions" to the last paint, as above, and the tree's PSS then;
// - click → Home drawn: then a click on the sidebar's "Home", the same way.
// The variants run interleaved, a rotating order per round; medians.
//
// Usage: startup_bench [ROUNDS] [IDLE_SECONDS]

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "bench_store.h"
#include "commands/dispatch_command.h"
#include "damage_watch.h"
#include "desktop_main.h"
#include "framework/backend.h"
#include "process_tree.h"
#include "window_click.h"

namespace {

namespace fs = std::filesystem;
using namespace talvero;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kContentCommand = "get_settings";
// The screen is taken as finished once nothing was drawn for this long.
constexpr auto kStill = std::chrono::seconds(2);

// Steady time crosses the exec: both sides read CLOCK_MONOTONIC.
long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void report_content(int fd) {
  const std::string line = "content " + std::to_string(now_ns()) + "\n";
  (void)!write(fd, line.data(), line.size());
}

// ---- the application's side

// The application as `main` runs it, marking when its main view asks for data.
int run_app_child(int fd, const fs::path& socket) {
  auto reported = std::make_shared<bool>(false);
  return run_desktop(
      [fd, reported](framework::InvokeCall& call) {
        if (call.name == kContentCommand && !*reported) {
          *reported = true;
          report_content(fd);
        }
        return commands::dispatch_command(call);
      },
      socket);
}

// ---- the parent

struct Variant {
  std::string name;
  bool floor = false;
  int history_items = 0;
};

struct Sample {
  double startup_s = -1;
  double pss_mb = -1;
  double cpu_share = -1;
  double wakeups = -1;
  double transcriptions_s = -1;
  double transcriptions_pss_mb = -1;
  double home_again_s = -1;
};

// The main window's size, and the sidebar's entries in it.
constexpr int kWindowWidth = 1100;
constexpr int kWindowHeight = 780;
constexpr int kSidebarX = 100;
constexpr int kHomeY = 86;
constexpr int kTranscriptionsY = 126;

// Watches the screen until it stays still for kStill while the child's
// process tree is idle, after a paint later than `since`: answers the time of
// that last paint. None when the deadline passed first.
std::optional<Clock::time_point> wait_until_drawn(pid_t child, bench::DamageWatch& screen, Clock::time_point since,
                                                  Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    pollfd waiting{screen.fd(), POLLIN, 0};
    poll(&waiting, 1, 100);
    screen.drain();
    // Under load the view may be drawn seconds after it was asked for: wait
    // for a paint after `since`, then for stillness.
    const auto last = screen.last_damage();
    if (!last || *last < since || Clock::now() - *last < kStill) continue;
    // A busy (or starved) tree may still be building the view.
    if (bench::tree_cpu_share(child, std::chrono::milliseconds(500)) >= 0.05) continue;
    if (!screen.drain()) return last;
  }
  return std::nullopt;
}

// Reads the child's content mark (when the main view asked for its data),
// then waits until that view is drawn. None when the child ended or the limit
// passed first.
std::optional<Clock::time_point> wait_for_content(int fd, pid_t child, bench::DamageWatch& screen,
                                                  std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string text;
  while (Clock::now() < deadline) {
    pollfd waiting[2] = {{screen.fd(), POLLIN, 0}, {fd, POLLIN, 0}};
    poll(waiting, 2, 100);
    screen.drain();
    if (!(waiting[1].revents & (POLLIN | POLLHUP))) continue;
    char buffer[256];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;  // the child ended
    text.append(buffer, static_cast<std::size_t>(got));
    const auto at = text.find("content ");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      return wait_until_drawn(child, screen, Clock::now(), deadline);
    }
  }
  return std::nullopt;
}

// Clicks the sidebar entry at `y` and answers the seconds until the page is
// drawn; -1 when it was not within the limit.
double click_until_drawn(pid_t child, bench::DamageWatch& screen, int y) {
  screen.drain();
  const auto clicked = Clock::now();
  if (!bench::click_in_window(kWindowWidth, kWindowHeight, kSidebarX, y)) return -1;
  const auto drawn = wait_until_drawn(child, screen, clicked, clicked + std::chrono::seconds(120));
  return drawn ? std::chrono::duration<double>(*drawn - clicked).count() : -1;
}

// One start of the application or the floor, measured.
Sample measure(const Variant& variant, std::chrono::seconds idle_window) {
  Sample sample;
  auto screen = bench::DamageWatch::open();
  const fs::path home = bench::make_bench_home(variant.history_items);
  if (home.empty() || !screen) return sample;
  int fds[2];
  if (pipe(fds) != 0) return sample;
  std::fflush(nullptr);
  screen->drain();
  screen->forget();
  const auto exec_time = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    bench::use_bench_home(home);
    const std::string fd = std::to_string(fds[1]);
    if (variant.floor) {
      const std::string store = (home / "XDG_DATA_HOME" / "com.talverohq.desktop" / "config.json").string();
      execl(TALVERO_BENCH_STARTUP_FLOOR, "startup_floor", fd.c_str(), TALVERO_BENCH_FRONTEND_DIST,
            TALVERO_BENCH_BRIDGE_SCRIPT, store.c_str(), nullptr);
    } else {
      const std::string socket = (home / "instance.sock").string();
      execl("/proc/self/exe", "startup_bench", "--app", fd.c_str(), socket.c_str(), nullptr);
    }
    std::_Exit(127);
  }
  close(fds[1]);
  if (child > 0) {
    if (auto content = wait_for_content(fds[0], child, *screen, std::chrono::seconds(120))) {
      sample.startup_s = std::chrono::duration<double>(*content - exec_time).count();
      bench::wait_until_idle(child, std::chrono::seconds(60));
      sample.pss_mb = static_cast<double>(bench::tree_pss_bytes(child)) / 1e6;
      const auto idle = bench::tree_idle_figures(child, idle_window);
      sample.cpu_share = idle.cpu_share;
      sample.wakeups = idle.wakeups_per_second;
      sample.transcriptions_s = click_until_drawn(child, *screen, kTranscriptionsY);
      if (sample.transcriptions_s >= 0) {
        sample.transcriptions_pss_mb = static_cast<double>(bench::tree_pss_bytes(child)) / 1e6;
        sample.home_again_s = click_until_drawn(child, *screen, kHomeY);
      }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  close(fds[0]);
  fs::remove_all(home);
  return sample;
}

double median(std::vector<double> values) {
  std::erase_if(values, [](double value) { return value < 0; });
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void print_row(const std::string& row, const char* unit, double app, double floor, const char* target) {
  std::printf("| %-58s | %9.3f %-3s | %9.3f %-3s | %6.2f× | %s |\n", row.c_str(), app, unit, floor, unit,
              floor > 0 ? app / floor : 0.0, target);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--app") == 0) {
    // Ends as `main` does: the application's detached threads may still hold
    // what the libraries' finalisers would free underneath them.
    const int code = run_app_child(std::atoi(argv[2]), argv[3]);
    std::fflush(nullptr);
    std::_Exit(code);
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "startup_bench needs a display: run it under xvfb-run\n");
    return 2;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::chrono::seconds idle_window(argc > 2 ? std::max(1, std::atoi(argv[2])) : 60);

  const std::vector<Variant> variants{{"floor, 0 items", true, 0},
                                      {"app, 0 items", false, 0},
                                      {"floor, 10,000 items", true, 10000},
                                      {"app, 10,000 items", false, 10000}};
  std::vector<std::vector<Sample>> samples(variants.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < variants.size(); ++i) {
      const std::size_t which = (i + static_cast<std::size_t>(round)) % variants.size();
      samples[which].push_back(measure(variants[which], idle_window));
      const Sample& got = samples[which].back();
      std::fprintf(stderr,
                   "round %d %-20s content %.3f s  pss %.1f MB  cpu %.2f %%  wake-ups %.1f/s  "
                   "transcriptions %.3f s (pss %.1f MB)  home %.3f s\n",
                   round + 1, variants[which].name.c_str(), got.startup_s, got.pss_mb, got.cpu_share * 100,
                   got.wakeups, got.transcriptions_s, got.transcriptions_pss_mb, got.home_again_s);
    }
  }
  auto pick = [&](std::size_t variant, double Sample::*field) {
    std::vector<double> values;
    for (const auto& sample : samples[variant]) values.push_back(sample.*field);
    return median(std::move(values));
  };
  std::printf("medians of %d interleaved rounds; idle figures over %lld s\n", rounds,
              static_cast<long long>(idle_window.count()));
  std::printf("| %-58s | %13s | %13s | %7s | target |\n", "measured", "app", "floor", "ratio");
  for (const auto& [floor_index, app, items] : {std::tuple{0, 1, "0 items"}, std::tuple{2, 3, "10,000 items"}}) {
    const std::string suffix = std::string(", ") + items;
    print_row("exec -> content drawn" + suffix, "s", pick(app, &Sample::startup_s), pick(floor_index, &Sample::startup_s),
              "≤ 1.1×");
    print_row("idle PSS of the tree" + suffix, "MB", pick(app, &Sample::pss_mb), pick(floor_index, &Sample::pss_mb),
              "≤ 1.1×");
    print_row("idle CPU (% of a core)" + suffix, "%", pick(app, &Sample::cpu_share) * 100,
              pick(floor_index, &Sample::cpu_share) * 100, "≤ 1.2×");
    print_row("idle wake-ups (context switches/s)" + suffix, "/s", pick(app, &Sample::wakeups),
              pick(floor_index, &Sample::wakeups), "≤ 1.5×");
    print_row("click -> Transcriptions drawn" + suffix, "s", pick(app, &Sample::transcriptions_s),
              pick(floor_index, &Sample::transcriptions_s), "≤ 1.1×");
    print_row("PSS of the tree with Transcriptions drawn" + suffix, "MB", pick(app, &Sample::transcriptions_pss_mb),
              pick(floor_index, &Sample::transcriptions_pss_mb), "≤ 1.1×");
    print_row("click -> Home drawn again" + suffix, "s", pick(app, &Sample::home_again_s),
              pick(floor_index, &Sample::home_again_s), "≤ 1.1×");
  }
  return 0;
}
