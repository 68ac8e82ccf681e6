// The application's CPU while idle, over a window of 10 s, with a large store
// (300 dictionary entries, 5,000 history items): once with the shortcut
// manager and the key listener running on the X11 key source, and once, as
// the floor, the same application without a key source, where both threads
// end at start. The ratio is the cost of the two threads (the manager's 10 ms
// pass reads the store every time).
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
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/run.h"
#include "commands/dispatch_command.h"
#include "framework/gtk/gtk_backend.h"
#include "platform/linux/x11_accessibility_trust.h"
#include "platform/linux/x11_key_source.h"
#include "platform/linux/xlib_threads.h"
#include "util/json.h"

namespace {

namespace fs = std::filesystem;
using namespace talvero;
using util::Json;
using Clock = std::chrono::steady_clock;

// Signed in, onboarding done, remote transcription, and a large store.
Json bench_store() {
  std::ifstream in(TALVERO_BENCH_FRESH_STORE);
  Json record = Json::parse(in);
  record["settings"]["transcriptionMode"] = "remote";
  record["settings"]["launchAtStartup"] = false;
  record["onboardingCompleted"] = true;
  record["hasSignedInBefore"] = true;
  record["cachedAuthState"] = {{"authenticated", true},
                               {"offline", false},
                               {"needsOnboarding", false},
                               {"user", {{"id", "user-1"}, {"onboardingCompleted", true}}},
                               {"profile", nullptr},
                               {"lastSyncedAt", "2026-01-01T00:00:00Z"}};
  Json dictionary = Json::array();
  for (int i = 0; i < 300; ++i) {
    dictionary.push_back({{"from", "word " + std::to_string(i)}, {"to", "Word" + std::to_string(i)}});
  }
  record["settings"]["dictionary"] = std::move(dictionary);
  Json history = Json::array();
  for (int i = 0; i < 5000; ++i) {
    const double at = 1767225600000.0 + i * 60000.0;
    history.push_back({{"id", std::to_string(static_cast<long long>(at))},
                       {"text", "A dictated sentence of moderate length, number " + std::to_string(i) + "."},
                       {"timestamp", at},
                       {"duration", 3.5},
                       {"mode", "remote"}});
  }
  record["transcriptionHistory"] = std::move(history);
  return record;
}

// The child: the application on the display, with or without the key source.
[[noreturn]] void run_application(const fs::path& home, bool with_keys) {
  setenv("HOME", home.c_str(), 1);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    setenv(name, (home / name).c_str(), 1);
  }
  setenv("API_BASE_URL", "http://127.0.0.1:9", 1);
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

// Clock ticks of user and system time of `pid` and every descendant.
long long tree_ticks(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parents;  // (pid, parent)
  std::vector<std::pair<pid_t, long long>> ticks;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // Fields after the command name, which may hold spaces, end with ')'.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) fields.push_back(field);
    if (fields.size() < 13) continue;
    const pid_t pid = std::stoi(name);
    parents.emplace_back(pid, std::stoi(fields[1]));
    ticks.emplace_back(pid, std::stoll(fields[11]) + std::stoll(fields[12]));
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, parent] : parents) {
      if (parent == tree[i]) tree.push_back(pid);
    }
  }
  long long total = 0;
  for (const auto& [pid, count] : ticks) {
    for (pid_t member : tree) {
      if (member == pid) total += count;
    }
  }
  return total;
}

// CPU as a share of one core over `window`.
double cpu_share(pid_t pid, std::chrono::milliseconds window) {
  const long long before = tree_ticks(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(window);
  const long long after = tree_ticks(pid);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
}

// Starts the application, waits until a second passes with under 5 % of a
// core (at most 60 s: start-up loads the pages), measures, and ends it.
double measure(bool with_keys, std::chrono::seconds window) {
  char pattern[] = "/tmp/talvero-idle-bench-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return -1;
  const fs::path home = made;
  fs::create_directories(home / "XDG_DATA_HOME" / "com.talverohq.desktop");
  std::ofstream(home / "XDG_DATA_HOME" / "com.talverohq.desktop" / "config.json") << bench_store().dump();

  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) run_application(home, with_keys);
  double share = -1;
  if (child > 0) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && cpu_share(child, std::chrono::seconds(1)) >= 0.05) {
    }
    share = cpu_share(child, window);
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
