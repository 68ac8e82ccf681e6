// Start-up, idle memory and idle CPU of the application against a floor: a
// bare WebKitGTK window that loads the same embedded bundle under the same
// scheme with the same bridge script, and answers the page's first command
// with a fixed "signed in, onboarding done" state.
//
// Each run execs this program as a child in a scratch home (private
// single-instance socket, closed backend port) on the current display: run it
// under xvfb-run. The rows, each against the floor of the same round:
// - exec → content: from just before the exec to the main view asking for
//   its data (its first `get_settings`): by then the page has loaded, the
//   first command has been answered and the main view has been rendered. The
//   application runs with a store of 0 and of 10,000 history items.
// - idle memory: PSS summed over the process tree (the web processes too,
//   shared pages counted once), once start-up has settled.
// - idle CPU: the tree's user and system time over a window, after that.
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
#include <string>
#include <utility>
#include <vector>

#include "app/context_thread.h"
#include "app/generate_context.h"
#include "bench_store.h"
#include "commands/dispatch_command.h"
#include "desktop_main.h"
#include "framework/backend.h"
#include "framework/gtk/bridge_message.h"
#include "framework/gtk/bridge_script.h"
#include "framework/gtk/page_scheme.h"
#include "framework/gtk/script_reply.h"
#include "framework/services/os_info.h"
#include "process_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace talvero;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kContentCommand = "get_settings";
constexpr std::string_view kFirstCommand = "onboarding_get_state";

// Steady time crosses the exec: both sides read CLOCK_MONOTONIC.
long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void report_content(int fd) {
  const std::string line = "content " + std::to_string(now_ns()) + "\n";
  (void)!write(fd, line.data(), line.size());
}

// ---- the children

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

struct Floor {
  int fd = -1;
  bool reported = false;
};

gboolean floor_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                       gpointer data) {
  auto* floor = static_cast<Floor*>(data);
  auto* context = jsc_value_get_context(value);
  char* raw = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  auto message = framework::gtk::parse_bridge_message(raw ? raw : "");
  g_free(raw);
  if (message && message.value().cmd == kContentCommand && !floor->reported) {
    floor->reported = true;
    report_content(floor->fd);
  }
  if (message && message.value().cmd == kFirstCommand) {
    util::Json state = {{"completed", true},    {"hasSignedInBefore", true}, {"platform", "linux"},
                        {"authenticated", true}, {"offline", false},          {"email", nullptr},
                        {"profile", nullptr},    {"completed_step", nullptr}};
    framework::gtk::answer_script_message(reply, context, true, state);
  } else {
    framework::gtk::answer_script_message(reply, context, false, util::Json("not in the floor"));
  }
  return TRUE;
}

int run_floor_child(int fd) {
  g_set_prgname("talvero");
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return 101;
  auto context = app::build_context_on_large_stack(app::generate_context);
  if (!context) return 101;
  Floor floor{fd};

  WebKitWebContext* web_context = webkit_web_context_new();
  framework::gtk::register_page_scheme(web_context, context.value().assets,
                                       context.value().content_security_policy);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string script = framework::gtk::fill_bridge_script(
      framework::gtk::bridge_source(), "floor-key", "main", framework::os_info_json(framework::read_os_info()));
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "tlv", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::tlv", G_CALLBACK(floor_message), &floor);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Talvero");
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 780);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), (std::string(framework::kPageOrigin) + "/index.html").c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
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
};

std::optional<long long> read_content_mark(int fd, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string text;
  while (Clock::now() < deadline) {
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, 200) <= 0) continue;
    char buffer[256];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;  // the child ended
    text.append(buffer, static_cast<std::size_t>(got));
    const auto at = text.find("content ");
    const auto end = at == std::string::npos ? at : text.find('\n', at);
    if (end != std::string::npos) return std::stoll(text.substr(at + 8, end - at - 8));
  }
  return std::nullopt;
}

Sample measure(const Variant& variant, std::chrono::seconds idle_window) {
  Sample sample;
  const fs::path home = bench::make_bench_home(variant.history_items);
  if (home.empty()) return sample;
  int fds[2];
  if (pipe(fds) != 0) return sample;
  std::fflush(nullptr);
  const long long exec_ns = now_ns();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    bench::use_bench_home(home);
    const std::string fd = std::to_string(fds[1]);
    const std::string socket = (home / "instance.sock").string();
    const char* mode = variant.floor ? "--floor" : "--app";
    execl("/proc/self/exe", "startup_bench", mode, fd.c_str(), socket.c_str(), nullptr);
    std::_Exit(127);
  }
  close(fds[1]);
  if (child > 0) {
    if (auto content = read_content_mark(fds[0], std::chrono::seconds(60))) {
      sample.startup_s = static_cast<double>(*content - exec_ns) / 1e9;
      bench::wait_until_idle(child, std::chrono::seconds(60));
      sample.pss_mb = static_cast<double>(bench::tree_pss_bytes(child)) / 1e6;
      sample.cpu_share = bench::tree_cpu_share(child, idle_window);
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

void print_row(const char* row, const char* unit, double app, double floor) {
  std::printf("| %-48s | %9.3f %-3s | %9.3f %-3s | %5.2f× |\n", row, app, unit, floor, unit,
              floor > 0 ? app / floor : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--app") == 0) return run_app_child(std::atoi(argv[2]), argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--floor") == 0) return run_floor_child(std::atoi(argv[2]));
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "startup_bench needs a display: run it under xvfb-run\n");
    return 2;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::chrono::seconds idle_window(argc > 2 ? std::max(1, std::atoi(argv[2])) : 10);
  const std::vector<Variant> variants{{"floor", true, 0}, {"app, 0 items", false, 0},
                                      {"app, 10,000 items", false, 10000}};
  std::vector<std::vector<Sample>> samples(variants.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < variants.size(); ++i) {
      const std::size_t which = (i + static_cast<std::size_t>(round)) % variants.size();
      samples[which].push_back(measure(variants[which], idle_window));
      const Sample& got = samples[which].back();
      std::fprintf(stderr, "round %d %-18s start %.3f s  pss %.1f MB  cpu %.2f %%\n", round + 1,
                   variants[which].name.c_str(), got.startup_s, got.pss_mb, got.cpu_share * 100);
    }
  }
  auto pick = [&](std::size_t variant, double Sample::*field) {
    std::vector<double> values;
    for (const auto& sample : samples[variant]) values.push_back(sample.*field);
    return median(std::move(values));
  };
  std::printf("medians of %d interleaved rounds; idle CPU over %lld s\n", rounds,
              static_cast<long long>(idle_window.count()));
  std::printf("| %-48s | %13s | %13s | %6s |\n", "measured", "app", "floor", "ratio");
  const double floor_start = pick(0, &Sample::startup_s);
  print_row("exec → main window shows content, 0 items", "s", pick(1, &Sample::startup_s), floor_start);
  print_row("exec → main window shows content, 10,000 items", "s", pick(2, &Sample::startup_s), floor_start);
  const double floor_pss = pick(0, &Sample::pss_mb);
  print_row("idle memory, PSS of the tree, 0 items", "MB", pick(1, &Sample::pss_mb), floor_pss);
  print_row("idle memory, PSS of the tree, 10,000 items", "MB", pick(2, &Sample::pss_mb), floor_pss);
  const double floor_cpu = pick(0, &Sample::cpu_share) * 100;
  print_row("idle CPU, 0 items", "%", pick(1, &Sample::cpu_share) * 100, floor_cpu);
  print_row("idle CPU, 10,000 items", "%", pick(2, &Sample::cpu_share) * 100, floor_cpu);
  return 0;
}
