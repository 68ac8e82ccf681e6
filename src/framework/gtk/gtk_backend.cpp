/*
 * Runs the GTK main loop and owns the windows, joining both to a BackendHost for the duration of
 * run(). Work from other threads enters through the task queue, while page requests and quit
 * signals go to the host. loop_mutex_ guards the loop state, quit code and host pointer; the
 * window map has no lock and belongs to the main thread. The state moves from NotStarted to
 * Running, through Quitting if an exit is asked for, to Ended, and run() does its work only once.
 */
#include "framework/gtk/gtk_backend.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "framework/gtk/bridge_script.h"
#include "framework/gtk/page_scheme.h"
#include "framework/gtk/web_window.h"
#include "framework/services/os_info.h"
#include "util/worker_job.h"

namespace talvero::framework::gtk {

util::Status open_display() {
  // The program name becomes the windows' class and names WebKit's data folders.
  if (!g_get_prgname()) g_set_prgname("talvero");
  // The overlay's window hints, key events, key posting and the frontmost
  // window all speak X11; under Wayland the app runs through XWayland. Set
  // once with the opening: each call keeps a copy of the list.
  static const bool opened = [] {
    // Has to precede gtk_init_check, which opens the display with the backends allowed by then.
    gdk_set_allowed_backends("x11");
    return gtk_init_check(nullptr, nullptr);
  }();
  if (opened) return {};
  const char* display = std::getenv("DISPLAY");
  return util::fail(std::string("cannot open the display ") +
                    (display && *display ? "\"" + std::string(display) + "\"" : "(DISPLAY is not set)"));
}

GtkBackend::GtkBackend()
    : main_thread_(std::this_thread::get_id()),
      queue_(std::make_shared<MainTaskQueue>()),
      kept_replies_(std::make_shared<KeptReplies>()),
      context_(webkit_web_context_new()),
      os_info_(os_info_json(read_os_info())) {
  // From here on these signals wait for the loop instead of ending the
  // process where it stands: one that comes before the loop runs is handled
  // by its first turn.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    quit_signal_sources_.push_back(g_unix_signal_add(signal, &GtkBackend::on_quit_signal, this));
  }
}

GtkBackend::~GtkBackend() {
  // These sources carry a raw pointer to this object, so they must be gone before it is.
  for (guint source : quit_signal_sources_) g_source_remove(source);
  // Windows first: they point at the context and the queue.
  windows_.clear();
  // Closing comes before dropping: a dropped task may own something that posts as it is destroyed,
  // and that post must be refused.
  queue_->close();
  queue_->drop_pending();
}

// ---- loop

int GtkBackend::run(BackendHost& host) {
  {
    std::lock_guard lock(loop_mutex_);
    // A second call leaves its host untouched and answers the stored code.
    if (loop_state_ != LoopState::NotStarted) return quit_code_;
    loop_state_ = LoopState::Running;
    host_ = &host;
  }
  // Registered before on_ready, so a window created there already finds the page scheme.
  register_page_scheme(context_.get(), host.assets(), host.content_security_policy(), kept_replies_);
  host.on_ready();
  // An exit asked for during on_ready ends the loop before it starts: its
  // quit task may already have run inside run_while_serving, outside gtk_main.
  bool quitting = false;
  {
    std::lock_guard lock(loop_mutex_);
    quitting = loop_state_ == LoopState::Quitting;
  }
  if (!quitting) gtk_main();

  int code = 0;
  {
    std::lock_guard lock(loop_mutex_);
    // From here is_main_thread() is false even on this thread, and post() refuses tasks.
    loop_state_ = LoopState::Ended;
    code = quit_code_;
  }
  queue_->close();
  queue_->drop_pending();
  host.on_exit(code);
  // host_ is still set while the windows are destroyed, so a callback fired by their teardown can
  // reach the host. It is cleared only afterwards.
  windows_.clear();
  {
    std::lock_guard lock(loop_mutex_);
    host_ = nullptr;
  }
  return code;
}

bool GtkBackend::post(std::function<void()> task) {
  {
    std::lock_guard lock(loop_mutex_);
    // Tasks posted before run() are accepted and wait for the loop. The lock is released before
    // the queue is called; if quit() gets in between, the queue's own closed flag refuses the
    // task.
    if (loop_state_ != LoopState::NotStarted && loop_state_ != LoopState::Running) return false;
  }
  return queue_->post(std::move(task));
}

bool GtkBackend::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  {
    std::lock_guard lock(loop_mutex_);
    if (loop_state_ != LoopState::NotStarted && loop_state_ != LoopState::Running) return false;
  }
  return queue_->post_after(delay, std::move(task));
}

void GtkBackend::run_while_serving(std::function<void()> job) {
  // The completion callback writes to this local through a reference, so this frame has to outlast
  // that callback.
  std::atomic<bool> done{false};
  util::WorkerJob worker(std::move(job), [&done] {
    done = true;
    // The main thread may be asleep in a blocking iteration. The flag is set before the wakeup, so
    // the woken loop sees it; without the wakeup it could sleep on until some unrelated event.
    g_main_context_wakeup(nullptr);
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  worker.finish();
}

bool GtkBackend::is_main_thread() const {
  std::lock_guard lock(loop_mutex_);
  return loop_state_ != LoopState::Ended && std::this_thread::get_id() == main_thread_;
}

// Works only while the loop is running: before run() and after its end it answers false. After
// quit(0), a later quit(3) still answers true, but run() returns 0.
bool GtkBackend::quit(int code) {
  {
    std::lock_guard lock(loop_mutex_);
    if (loop_state_ == LoopState::Quitting) return true;  // the first code stands
    if (loop_state_ != LoopState::Running) return false;
    loop_state_ = LoopState::Quitting;
    quit_code_ = code;
  }
  // The queue refuses posts from now on, so the quit below goes to GLib directly.
  queue_->close();
  // Ahead of every queued task; gtk_main_quit only works inside gtk_main.
  g_idle_add_full(G_PRIORITY_HIGH, &GtkBackend::quit_loop, nullptr, nullptr);
  return true;
}

gboolean GtkBackend::quit_loop(gpointer) {
  if (gtk_main_level() > 0) gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// GLib calls this from the main context, not inside the signal handler, so taking a mutex is
// allowed. The host is called after the lock is released because it may call quit(), which takes
// the same non-recursive mutex. The source stays installed for later signals.
gboolean GtkBackend::on_quit_signal(gpointer self) {
  auto* backend = static_cast<GtkBackend*>(self);
  BackendHost* host = nullptr;
  {
    std::lock_guard lock(backend->loop_mutex_);
    host = backend->host_;
  }
  if (host) host->on_quit_signal();
  return G_SOURCE_CONTINUE;
}

void GtkBackend::end_process(int code) {
  // _Exit runs no destructors or exit handlers and need not flush stdio, so buffered output is
  // written first.
  std::fflush(nullptr);
  std::_Exit(code);
}

// ---- windows

WebWindow* GtkBackend::find_window(std::string_view label) const {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

void GtkBackend::forget_window(const std::string& label) {
  auto found = windows_.find(label);
  if (found == windows_.end()) return;
  // Moved out first, so the map never holds a half-destroyed window.
  auto window = std::move(found->second);
  windows_.erase(found);
}

void GtkBackend::page_request(PageRequest request, PageReply reply) {
  BackendHost* host = nullptr;
  {
    std::lock_guard lock(loop_mutex_);
    host = host_;
  }
  // Without a host the request is answered with a failure at once, so the page is not left
  // waiting.
  if (!host) {
    reply(false, std::string(kLoopNotRunningText));
    return;
  }
  host->on_page_request(std::move(request), std::move(reply));
}

util::Status GtkBackend::create_window(const NewWindow& request) {
  const auto& label = request.config.label;
  if (find_window(label)) return util::fail("a window labelled `" + label + "` already exists");
  BackendHost* host = nullptr;
  {
    std::lock_guard lock(loop_mutex_);
    host = host_;
  }
  if (!host) return util::fail(std::string(kLoopNotRunningText));

  // The map is sorted by label, so the view picked below is that of the lowest label, not the
  // oldest window: with "main" and "about" open, it is the one of "about".
  WebWindowSetup setup;
  setup.context = context_.get();
  // Every window shares the first open window's web process: one process
  // for the whole application instead of one per window.
  if (!windows_.empty()) setup.related_view = windows_.begin()->second->view();
  setup.bridge_script = fill_bridge_script(bridge_source(), host->invoke_key(), label, os_info_);
  setup.main_queue = queue_;
  setup.kept_replies = kept_replies_;
  // The callbacks may capture this because the windows are owned by this object and destroyed
  // before its other members. They look the host up at each call, since run() clears it at the
  // end.
  setup.on_request = [this](PageRequest incoming, PageReply reply) {
    page_request(std::move(incoming), std::move(reply));
  };
  setup.on_page_left = [this](const std::string& left) {
    BackendHost* current = nullptr;
    {
      std::lock_guard lock(loop_mutex_);
      current = host_;
    }
    if (current) current->on_page_left(left);
  };
  setup.on_destroyed = [this](const std::string& destroyed) { forget_window(destroyed); };
  auto window = WebWindow::create(request, std::move(setup));
  if (!window) return util::fail(window.error());
  // Stored only after creation succeeded, so a failure leaves the map unchanged.
  windows_[label] = std::move(window).value();
  return {};
}

bool GtkBackend::has_window(std::string_view label) const { return find_window(label) != nullptr; }

std::vector<std::string> GtkBackend::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

util::Status GtkBackend::window_action(std::string_view label, WindowAction action) {
  auto* window = find_window(label);
  if (!window) return util::fail(window_not_found(label));
  window->act(action);
  return {};
}

util::Result<WindowState> GtkBackend::window_state(std::string_view label) const {
  auto* window = find_window(label);
  if (!window) return util::fail(window_not_found(label));
  return window->state();
}

util::Status GtkBackend::set_window_position(std::string_view label, LogicalPosition position) {
  auto* window = find_window(label);
  if (!window) return util::fail(window_not_found(label));
  window->move(position);
  return {};
}

util::Status GtkBackend::set_window_size(std::string_view label, LogicalSize size) {
  auto* window = find_window(label);
  if (!window) return util::fail(window_not_found(label));
  window->resize(size);
  return {};
}

void GtkBackend::evaluate_script(std::string_view label, const std::string& script) {
  // An unknown label is ignored here, whereas the window calls above report it.
  if (auto* window = find_window(label)) window->evaluate(script);
}

// ---- screen

std::vector<Monitor> GtkBackend::monitors() const {
  std::vector<Monitor> monitors;
  auto* display = gdk_display_get_default();
  if (!display) return monitors;
  // Null when no monitor is marked primary; the list then keeps GDK's order.
  auto* primary = gdk_display_get_primary_monitor(display);
  int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    auto* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    // GDK reports geometry in scaled units, so multiplying gives device pixels: 1920x1080 at
    // x=1920 with scale 2 becomes 3840x2160 at x=3840. Negative sizes become 0 before the unsigned
    // cast, which would turn them into huge numbers. A second monitor without a model name is
    // called "monitor-1".
    Monitor entry{model && *model ? model : "monitor-" + std::to_string(i),
                  {area.x * scale, area.y * scale},
                  {static_cast<std::uint32_t>(std::max(0, area.width * scale)),
                   static_cast<std::uint32_t>(std::max(0, area.height * scale))},
                  static_cast<double>(scale)};
    // The primary monitor comes first: the framework reads it from there.
    if (monitor == primary) {
      monitors.insert(monitors.begin(), std::move(entry));
    } else {
      monitors.push_back(std::move(entry));
    }
  }
  return monitors;
}

util::Result<PhysicalPosition> GtkBackend::cursor_position() const {
  auto* display = gdk_display_get_default();
  auto* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  auto* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  // A missing display or seat also ends up here as a null pointer.
  if (!pointer) return util::fail("no pointer device is available");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  auto* monitor = gdk_display_get_monitor_at_point(display, x, y);
  // Uses the scale of the monitor under the pointer: (800, 450) at scale 2 gives (1600, 900).
  int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return PhysicalPosition{x * scale, y * scale};
}

}  // namespace talvero::framework::gtk
