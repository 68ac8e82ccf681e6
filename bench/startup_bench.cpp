// Start-up, idle memory, idle CPU and idle wake-ups of the application
// against a floor: a bare WebKitGTK window that loads the same embedded bundle
// under the same scheme with the same bridge script and answers every call of
// its page with the reply the application gave to that call (recorded in a
// first, unmeasured run of the application with the same store), so it
// draws the same view without doing any of the application's work.
//
// Each run execs this program as a child in a scratch home (private
// single-instance socket, closed backend port) on the current display: run it
// under xvfb-run. The rows, for 0 and 10,000 history items, each against the
// floor of the same store in the same round:
// - exec → content: from just before the exec to the last paint on the
//   screen (X Damage on every window) after the main view has asked for its
//   data, after which the screen stays still for kStill and the process tree
//   is idle;
// - idle memory: PSS summed over the process tree (the web processes too,
//   shared pages counted once), once start-up has settled;
// - idle CPU and wake-ups: the tree's user and system time, and the context
//   switches of all its threads, over the idle window after that.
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

#include "app/context_thread.h"
#include "app/generate_context.h"
#include "bench_store.h"
#include "damage_watch.h"
#include "recorded_replies.h"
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

// ---- the children

// The application as `main` runs it; with a reply file, every reply to a page
// is also written down there.
int run_app_child(int fd, const fs::path& socket, const fs::path& reply_file) {
  auto reported = std::make_shared<bool>(false);
  auto recorder = reply_file.empty() ? nullptr : std::make_shared<bench::ReplyRecorder>(reply_file);
  return run_desktop(
      [fd, reported, recorder](framework::InvokeCall& call) {
        if (call.name == kContentCommand && !*reported) {
          *reported = true;
          report_content(fd);
        }
        if (recorder) {
          auto original = std::make_shared<framework::Responder>(std::move(call.responder));
          call.responder = framework::Responder(
              [original, recorder, window = call.window_label, name = call.name](bool ok, util::Json value) {
                recorder->add(window, name, ok, value);
                if (ok) original->resolve(std::move(value));
                else original->reject(value.is_string() ? value.get<std::string>() : value.dump());
              });
        }
        return commands::dispatch_command(call);
      },
      socket);
}

struct Floor {
  int fd = -1;
  bool reported = false;
  bench::ReplyScript replies;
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
  const bench::RecordedReply* recorded = message ? floor->replies.next(message.value().cmd) : nullptr;
  if (recorded) {
    framework::gtk::answer_script_message(reply, context, recorded->ok, recorded->value);
  } else {
    framework::gtk::answer_script_message(reply, context, false, util::Json("not in the floor"));
  }
  return TRUE;
}

int run_floor_child(int fd, const fs::path& reply_file) {
  g_set_prgname("talvero");
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return 101;
  auto context = app::build_context_on_large_stack(app::generate_context);
  if (!context) return 101;
  Floor floor{fd, false, bench::ReplyScript::read(reply_file, "main")};
  if (floor.replies.empty()) return 101;

  WebKitWebContext* web_context = webkit_web_context_new();
  framework::gtk::register_page_scheme(web_context, context.value().assets,
                                       context.value().content_security_policy,
                                       std::make_shared<framework::gtk::KeptReplies>());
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
  double wakeups = -1;
};

// Reads the child's content mark (when the main view asked for its data) and
// watches the screen until it stays still for kStill while the child's
// process tree is idle: answers the time of the last paint after the mark.
// None when the child ended or the limit passed first.
std::optional<Clock::time_point> wait_for_content(int fd, pid_t child, bench::DamageWatch& screen,
                                                  std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string text;
  std::optional<Clock::time_point> asked;
  while (Clock::now() < deadline) {
    pollfd waiting[2] = {{screen.fd(), POLLIN, 0}, {fd, POLLIN, 0}};
    poll(waiting, asked ? 1 : 2, 100);
    screen.drain();
    if (!asked && (waiting[1].revents & (POLLIN | POLLHUP))) {
      char buffer[256];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) return std::nullopt;  // the child ended
      text.append(buffer, static_cast<std::size_t>(got));
      const auto at = text.find("content ");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) asked = Clock::now();
    }
    // Under load the view may be drawn seconds after it asked: wait for a
    // paint after the mark, then for stillness.
    const auto last = screen.last_damage();
    if (!asked || !last || *last < *asked || Clock::now() - *last < kStill) continue;
    // A busy (or starved) tree may still be building the view.
    if (bench::tree_cpu_share(child, std::chrono::milliseconds(500)) >= 0.05) continue;
    if (!screen.drain()) return last;
  }
  return std::nullopt;
}

fs::path reply_file(const fs::path& folder, int history_items) {
  return folder / ("replies-" + std::to_string(history_items) + ".jsonl");
}

// One start of the application or the floor. With `record`, the application
// writes its replies to the reply file of its store, and nothing is measured
// after content.
Sample measure(const Variant& variant, const fs::path& replies, bool record, std::chrono::seconds idle_window) {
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
    const std::string socket = (home / "instance.sock").string();
    const std::string file = reply_file(replies, variant.history_items).string();
    if (variant.floor) {
      execl("/proc/self/exe", "startup_bench", "--floor", fd.c_str(), file.c_str(), nullptr);
    } else {
      execl("/proc/self/exe", "startup_bench", "--app", fd.c_str(), socket.c_str(), record ? file.c_str() : "",
            nullptr);
    }
    std::_Exit(127);
  }
  close(fds[1]);
  if (child > 0) {
    if (auto content = wait_for_content(fds[0], child, *screen, std::chrono::seconds(120))) {
      sample.startup_s = std::chrono::duration<double>(*content - exec_time).count();
      if (!record) {
        bench::wait_until_idle(child, std::chrono::seconds(60));
        sample.pss_mb = static_cast<double>(bench::tree_pss_bytes(child)) / 1e6;
        const auto idle = bench::tree_idle_figures(child, idle_window);
        sample.cpu_share = idle.cpu_share;
        sample.wakeups = idle.wakeups_per_second;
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
  std::printf("| %-52s | %9.3f %-3s | %9.3f %-3s | %6.2f× | %s |\n", row.c_str(), app, unit, floor, unit,
              floor > 0 ? app / floor : 0.0, target);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--app") == 0) return run_app_child(std::atoi(argv[2]), argv[3], argv[4]);
  if (argc == 4 && std::strcmp(argv[1], "--floor") == 0) return run_floor_child(std::atoi(argv[2]), argv[3]);
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "startup_bench needs a display: run it under xvfb-run\n");
    return 2;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::chrono::seconds idle_window(argc > 2 ? std::max(1, std::atoi(argv[2])) : 60);
  char pattern[] = "/tmp/talvero-replies-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path replies = pattern;

  const std::vector<Variant> variants{{"floor, 0 items", true, 0},
                                      {"app, 0 items", false, 0},
                                      {"floor, 10,000 items", true, 10000},
                                      {"app, 10,000 items", false, 10000}};
  // The application's replies for each store, from a first run of its own.
  for (int items : {0, 10000}) {
    const Sample recorded = measure({"recording", false, items}, replies, true, idle_window);
    if (recorded.startup_s < 0 || !fs::exists(reply_file(replies, items))) {
      std::fprintf(stderr, "recording the application's replies (%d items) failed\n", items);
      return 1;
    }
  }
  std::vector<std::vector<Sample>> samples(variants.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < variants.size(); ++i) {
      const std::size_t which = (i + static_cast<std::size_t>(round)) % variants.size();
      samples[which].push_back(measure(variants[which], replies, false, idle_window));
      const Sample& got = samples[which].back();
      std::fprintf(stderr, "round %d %-20s content %.3f s  pss %.1f MB  cpu %.2f %%  wake-ups %.1f/s\n", round + 1,
                   variants[which].name.c_str(), got.startup_s, got.pss_mb, got.cpu_share * 100, got.wakeups);
    }
  }
  fs::remove_all(replies);
  auto pick = [&](std::size_t variant, double Sample::*field) {
    std::vector<double> values;
    for (const auto& sample : samples[variant]) values.push_back(sample.*field);
    return median(std::move(values));
  };
  std::printf("medians of %d interleaved rounds; idle figures over %lld s\n", rounds,
              static_cast<long long>(idle_window.count()));
  std::printf("| %-52s | %13s | %13s | %7s | target |\n", "measured", "app", "floor", "ratio");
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
  }
  return 0;
}
