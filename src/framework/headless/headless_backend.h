#pragma once
// A backend without a display. The main loop is a FIFO task queue run on the
// thread that calls `run`; windows are records; pages are FakePages attached
// by window label. Tests drive it through the calls below the Backend part.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/backend.h"
#include "util/clock.h"

namespace talvero::framework::headless {

struct WindowRecord {
  std::string label;
  std::string page;
  std::string title;
  LogicalSize size;
  std::optional<LogicalSize> min_size;
  LogicalPosition position;
  bool visible = false;
  bool minimized = false;
  bool focused = false;
  bool destroyed = false;
  bool transparent = false;
  bool decorations = true;
  bool focusable = true;
  bool panel = false;
  bool has_icon = false;  // made with a valid default window icon
};

// What a page receives: one event delivery.
struct DeliveredEvent {
  std::string event;
  util::Json payload;
  std::optional<std::string> target;  // none: sent to every window
};

// The receiving end a FakePage attaches to its window.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void deliver(const DeliveredEvent& event) = 0;
};

// Timers run on the manual clock given here (shared with whatever else the
// test reads time from); moving it, here or through `advance_time`, runs them.
class HeadlessBackend final : public Backend, private util::ManualClock::Timers {
 public:
  explicit HeadlessBackend(std::shared_ptr<util::ManualClock> clock = std::make_shared<util::ManualClock>());
  ~HeadlessBackend() override;
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  // ---- Backend
  int run(BackendHost& host) override;
  bool post(std::function<void()> task) override;
  bool post_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  bool is_main_thread() const override;
  void run_while_serving(std::function<void()> job) override;
  std::shared_ptr<const util::Clock> clock() const override { return clock_; }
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

  // ---- test driving (any thread but the main thread)
  // Returns once Ready was handled (windows made, setup run) or the loop ended.
  void wait_until_ready();
  // Barrier: every task posted before this call has run (or the loop ended).
  void drain();
  void inject_reopen();
  // Moves the manual clock forward: every timer due by then is posted to the
  // main thread in due order (ties in the order they were set) and has run
  // when this returns.
  void advance_time(std::chrono::milliseconds by);
  const std::shared_ptr<util::ManualClock>& manual_clock() const { return clock_; }
  // Milliseconds the manual clock has moved since this backend was made.
  std::chrono::milliseconds elapsed() const;
  // Timers set and not yet due.
  std::size_t pending_timers() const;
  std::optional<WindowRecord> window_record(std::string_view label) const;
  // The next `operation` ("create", "show", "hide", "minimize", "unminimize",
  // "set_focus", "close", "set_position", "set_size", "state") on that window
  // fails with `error_text`.
  void fail_operation(std::string label, std::string operation, std::string error_text);
  void set_monitors(std::vector<Monitor> monitors);
  void set_cursor_position(PhysicalPosition position);
  // The code the loop ended with, or the one an exit without a loop asked for.
  std::optional<int> exit_code() const;

  // ---- used by FakePage
  void attach_page(std::string label, std::weak_ptr<PageSink> page);
  // Hands a page request to the core on the main thread.
  void send_page_request(PageRequest request, PageReply reply);
  // The running application's invoke key (empty before `run`).
  std::string invoke_key() const;

 private:
  enum class LoopState { NotStarted, Running, Quitting, Ended };

  std::optional<std::string> take_failure(std::string_view label, std::string_view operation) const;
  WindowRecord* live_window(std::string_view label);
  const WindowRecord* live_window(std::string_view label) const;
  double scale_factor() const;

  // ---- util::ManualClock::Timers: the clock runs the timers as it moves.
  std::optional<util::SteadyTime> next_due() const override;
  void run_next() override;

  // loop
  mutable std::mutex loop_mutex_;
  std::condition_variable loop_changed_;
  std::deque<std::function<void()>> tasks_;
  struct Timer {
    util::SteadyTime due;
    std::uint64_t order;
    std::function<void()> task;
  };
  std::vector<Timer> timers_;
  std::shared_ptr<util::ManualClock> clock_;
  util::SteadyTime started_at_;
  std::uint64_t next_timer_order_ = 0;
  LoopState loop_state_ = LoopState::NotStarted;
  bool ready_ = false;
  int quit_code_ = 0;
  std::optional<int> exit_code_;
  std::thread::id main_thread_;
  BackendHost* host_ = nullptr;
  std::string invoke_key_;

  // windows, screen and pages
  mutable std::mutex state_mutex_;
  std::map<std::string, WindowRecord, std::less<>> windows_;
  mutable std::map<std::pair<std::string, std::string>, std::string> failures_;  // used once
  std::vector<Monitor> monitors_;
  PhysicalPosition cursor_;
  std::multimap<std::string, std::weak_ptr<PageSink>, std::less<>> pages_;
};

}  // namespace talvero::framework::headless
