#pragma once
// The desktop backend: the GTK main loop on the thread that opened the
// display is the main thread; every window is a GtkWindow with one
// WebKitWebView showing a page of the embedded table under our URI scheme.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <webkit2/webkit2.h>

#include "framework/backend.h"
#include "framework/gtk/kept_replies.h"
#include "framework/gtk/main_task_queue.h"
#include "util/glib_owners.h"
#include "util/json.h"

namespace talvero::framework::gtk {

class WebWindow;

// Initialises GTK on the calling thread, which becomes the main thread.
// Fails with a readable text when no display can be opened. Call it before
// making a GtkBackend; later calls answer the first result.
util::Status open_display();

class GtkBackend final : public Backend {
 public:
  // On the thread that called open_display().
  GtkBackend();
  ~GtkBackend() override;

  int run(BackendHost& host) override;
  bool post(std::function<void()> task) override;
  bool post_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  bool is_main_thread() const override;
  void run_while_serving(std::function<void()> job) override;
  bool quit(int code) override;
  void end_process(int code) override;

  util::Status create_window(const NewWindow& request) override;
  bool has_window(std::string_view label) const override;
  std::vector<std::string> window_labels() const override;
  util::Status window_action(std::string_view label, WindowAction action) override;
  util::Result<WindowState> window_state(std::string_view label) const override;
  util::Status set_window_position(std::string_view label, LogicalPosition position) override;
  util::Status set_window_size(std::string_view label, LogicalSize size) override;
  void evaluate_script(std::string_view label, const std::string& script) override;

  std::vector<Monitor> monitors() const override;
  util::Result<PhysicalPosition> cursor_position() const override;
  // GLib's timeouts count on the monotonic clock, the steady time here.
  std::shared_ptr<const util::Clock> clock() const override { return util::system_clock(); }

 private:
  enum class LoopState { NotStarted, Running, Quitting, Ended };

  static gboolean quit_loop(gpointer self);
  static gboolean on_quit_signal(gpointer self);
  WebWindow* find_window(std::string_view label) const;
  void forget_window(const std::string& label);
  void page_request(PageRequest request, PageReply reply);

  std::thread::id main_thread_;
  std::shared_ptr<MainTaskQueue> queue_;
  std::shared_ptr<KeptReplies> kept_replies_;
  util::GObjectPtr<WebKitWebContext> context_;
  util::Json os_info_;

  mutable std::mutex loop_mutex_;
  LoopState loop_state_ = LoopState::NotStarted;
  int quit_code_ = 0;
  BackendHost* host_ = nullptr;  // while the loop runs
  // GLib's sources for SIGTERM, SIGINT and SIGHUP: the signal handler only
  // wakes the loop, which then quits as the application does.
  std::vector<guint> quit_signal_sources_;

  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;  // main thread
};

}  // namespace talvero::framework::gtk
