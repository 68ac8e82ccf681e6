#pragma once
// What a desktop backend provides to the framework core: the main loop and a
// way to post work to it, windows that show our pages, script evaluation in
// those pages, monitors and the cursor. The core (App, AppHandle, the page
// bridge, events) is written against this interface only; the GTK backend and
// the headless test backend each implement it.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/geometry.h"
#include "framework/invoke.h"
#include "framework/window_config.h"
#include "util/clock.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::framework {

class AssetTable;
struct RgbaImage;

// The scheme and host our embedded pages are served under.
inline constexpr std::string_view kPageOrigin = "talvero://localhost";

// One command request sent by a page through its bridge.
struct PageRequest {
  std::string window_label;  // the window whose page sent it
  std::string page_uri;      // the address of the page that sent it
  bool top_frame = true;     // false when a sub-frame sent it
  std::string key;           // the invoke key the page carried
  std::string cmd;
  InvokePayload payload;
};

// Answers one page request: a JSON value, or (ok == false) an error text held
// as a JSON string. May be called from any thread; the backend marshals it.
using PageReply = std::function<void(bool ok, util::Json value_or_error_text)>;

// The core's side, called by the backend on the main thread.
class BackendHost {
 public:
  virtual ~BackendHost() = default;
  // The per-launch key the backend writes into every page's bridge script.
  virtual const std::string& invoke_key() const = 0;
  // The embedded pages served under kPageOrigin (none in tests without pages).
  virtual const AssetTable* assets() const = 0;
  // The Content-Security-Policy of those pages; empty: none.
  virtual const std::string& content_security_policy() const = 0;
  // First thing the loop does once it runs.
  virtual void on_ready() = 0;
  virtual void on_reopen() = 0;
  virtual void on_page_request(PageRequest request, PageReply reply) = 0;
  // The session asked the process to end (SIGTERM, SIGINT, SIGHUP): it
  // ends as the application's own quit does.
  virtual void on_quit_signal() = 0;
  // The page of the window `label` is gone: the window was closed, or
  // another page (a reload too) took its place.
  virtual void on_page_left(const std::string& label) = 0;
  // The loop has ended (no task is accepted any more); clean-up runs here.
  virtual void on_exit(int code) = 0;
};

// TakeFocusOnClick: a panel takes the keyboard focus when it is clicked, from
// now until RefuseFocus or Hide. ReturnFocus gives the focus it took back to
// the window that had it; RefuseFocus and Hide do too.
enum class WindowAction {
  Show,
  Hide,
  Minimize,
  Unminimize,
  SetFocus,
  TakeFocusOnClick,
  ReturnFocus,
  RefuseFocus,
  Close
};

struct WindowState {
  bool visible = false;
  bool minimized = false;
  bool focused = false;
  bool maximized = false;
  PhysicalPosition outer_position;
  PhysicalSize outer_size;
  double scale_factor = 1.0;
};

// What a window is created from; `url` is the page address under kPageOrigin.
struct NewWindow {
  WindowConfig config;
  std::string url;
  const RgbaImage* icon = nullptr;  // the default window icon; none: no icon
};

class Backend {
 public:
  virtual ~Backend() = default;

  // ---- loop (any thread)
  // Runs the main loop until `quit`; calls host.on_ready() first and
  // host.on_exit(code) last, both on the main thread. Answers the exit code.
  virtual int run(BackendHost& host) = 0;
  // Queues `task` for the main thread (FIFO); false when the loop does not run.
  virtual bool post(std::function<void()> task) = 0;
  // Queues `task` for the main thread once `delay` has passed on the
  // backend's clock; false when the loop does not run. Pending tasks die
  // with the loop.
  virtual bool post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  virtual bool is_main_thread() const = 0;
  // Main thread only. Runs `job` on a worker thread while the main loop goes
  // on handling what is posted to it and what the windows' pages and their
  // web processes need; returns once `job` has ended (rethrowing what it
  // threw). For the blocking steps of the setup hook.
  virtual void run_while_serving(std::function<void()> job) = 0;
  // The clock `post_after` counts on; the application's one clock.
  virtual std::shared_ptr<const util::Clock> clock() const = 0;
  // Asks the loop to end with `code`; false when the loop cannot be reached.
  virtual bool quit(int code) = 0;
  // An exit was asked for while no loop could take it; clean-up already ran.
  // The real backend ends the process; a test backend records the code.
  virtual void end_process(int code) = 0;

  // ---- windows (main thread only); an unknown or closed label is an error
  virtual util::Status create_window(const NewWindow& request) = 0;
  virtual bool has_window(std::string_view label) const = 0;
  virtual std::vector<std::string> window_labels() const = 0;
  virtual util::Status window_action(std::string_view label, WindowAction action) = 0;
  virtual util::Result<WindowState> window_state(std::string_view label) const = 0;
  virtual util::Status set_window_position(std::string_view label, LogicalPosition position) = 0;
  virtual util::Status set_window_size(std::string_view label, LogicalSize size) = 0;
  // Runs `script` in the top frame of the window's page; ignored for an
  // unknown label.
  virtual void evaluate_script(std::string_view label, const std::string& script) = 0;

  // ---- screen (main thread only)
  virtual std::vector<Monitor> monitors() const = 0;
  virtual util::Result<PhysicalPosition> cursor_position() const = 0;
};

// The framework's text for an operation on a window that does not exist (any
// more).
std::string window_not_found(std::string_view label);

}  // namespace talvero::framework
