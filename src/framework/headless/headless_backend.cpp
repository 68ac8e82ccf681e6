/*
 * Imitates a desktop event loop and its windows in memory. The thread that calls run executes
 * queued tasks, and work from other threads reaches the host through post. One condition variable
 * announces new tasks, readiness, quitting, the end and finished jobs. loop_mutex_ guards the
 * queue, timers and loop state, while state_mutex_ guards windows, screens, planted failures and
 * pages. Where both are held, as when a window closes, state_mutex_ is taken first, and that order
 * must be kept to avoid deadlock. Timers wait in a list until the manual clock asks for them
 * through next_due and run_next.
 */
#include "framework/headless/headless_backend.h"

#include "framework/rgba_image.h"

#include <algorithm>
#include <cmath>

#include "framework/event_script.h"
#include "util/guard.h"
#include "util/worker_job.h"

namespace talvero::framework::headless {

namespace {

// These strings are the keys a test passes to fail_operation. Changing one here would make
// failures planted under the old name stop matching without any error.
std::string action_name(WindowAction action) {
  switch (action) {
    case WindowAction::Show: return "show";
    case WindowAction::Hide: return "hide";
    case WindowAction::Minimize: return "minimize";
    case WindowAction::Unminimize: return "unminimize";
    case WindowAction::SetFocus: return "set_focus";
    case WindowAction::TakeFocusOnClick: return "take_focus_on_click";
    case WindowAction::ReturnFocus: return "return_focus";
    case WindowAction::RefuseFocus: return "refuse_focus";
    case WindowAction::Close: return "close";
  }
  return "unknown";
}

// Halves round away from zero: at scale 1.5, 101 becomes 151.5 and then 152, and -101 becomes
// -152.
std::int32_t to_physical(double logical, double scale) {
  return static_cast<std::int32_t>(std::lround(logical * scale));
}

// Negative sizes are raised to 0 before the conversion to unsigned: -5 at scale 2 gives 0, not a
// huge number.
std::uint32_t to_physical_size(double logical, double scale) {
  return static_cast<std::uint32_t>(std::lround(std::max(0.0, logical * scale)));
}

// The event inside an event-delivery script; none for any other script.
std::optional<DeliveredEvent> parse_delivery(std::string_view script) {
  if (!script.starts_with(kEmitScriptPrefix) || !script.ends_with(kEmitScriptSuffix)) {
    return std::nullopt;
  }
  script.remove_prefix(kEmitScriptPrefix.size());
  script.remove_suffix(kEmitScriptSuffix.size());
  auto envelope = util::parse_json(script);
  if (!envelope || !envelope.value().is_object()) return std::nullopt;
  const auto& value = envelope.value();
  DeliveredEvent event;
  event.event = value.value("event", std::string());
  event.payload = value.value("payload", util::Json());
  // A missing or non-string target leaves the field empty, which the sink treats as sent to all.
  if (value.contains("target") && value["target"].is_string()) {
    event.target = value["target"].get<std::string>();
  }
  return event;
}

// The timer due first; ties go to the one set first.
template <class Timers>
auto earliest(Timers& timers) {
  // Gives end() for an empty list, so callers must test for that before using the result. Each
  // timer has its own order number, so two timers never compare as equal.
  return std::min_element(timers.begin(), timers.end(), [](const auto& a, const auto& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
}

}  // namespace

// started_at_ is read from clock_, so clock_ must stay declared before it in the class.
HeadlessBackend::HeadlessBackend(std::shared_ptr<util::ManualClock> clock)
    : clock_(std::move(clock)),
      started_at_(clock_->steady_now()),
      monitors_{Monitor{"HEADLESS-1", {0, 0}, {1920, 1080}, 1.0}} {
  clock_->attach(*this);
}

// The clock is shared and may outlive this backend, so it must stop calling it from here on.
HeadlessBackend::~HeadlessBackend() { clock_->detach(*this); }

// ---- loop

int HeadlessBackend::run(BackendHost& host) {
  {
    std::lock_guard lock(loop_mutex_);
    // A backend runs once. A further call returns at once with the recorded exit code, or 0 if
    // there is none yet.
    if (loop_state_ != LoopState::NotStarted) return exit_code_.value_or(0);
    loop_state_ = LoopState::Running;
    main_thread_ = std::this_thread::get_id();
    host_ = &host;
    invoke_key_ = host.invoke_key();
  }
  // Called without the lock, because the host may post tasks or quit from here and both take
  // loop_mutex_. The state is already Running, so such tasks are accepted and wait for the loop
  // below.
  host.on_ready();
  {
    std::lock_guard lock(loop_mutex_);
    ready_ = true;
  }
  loop_changed_.notify_all();

  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(loop_mutex_);
      loop_changed_.wait(lock, [&] { return !tasks_.empty() || loop_state_ == LoopState::Quitting; });
      // Quitting wins over waiting tasks: if the first of three queued tasks calls quit, the other
      // two are dropped.
      if (loop_state_ == LoopState::Quitting) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // A faulty task must not end the loop, as in the GTK backend.
    (void)util::guarded("main-thread task", task);
  }

  // Like a real loop, tasks still queued at the exit never run; dropping them
  // lets anyone waiting for one see that.
  std::deque<std::function<void()>> dropped;
  std::vector<Timer> dropped_timers;
  int code = 0;
  {
    std::lock_guard lock(loop_mutex_);
    loop_state_ = LoopState::Ended;
    dropped.swap(tasks_);
    dropped_timers.swap(timers_);
    code = quit_code_;
    // This replaces any code that end_process recorded while the loop was running.
    exit_code_ = code;
  }
  // Destroyed outside the lock, since destructors of captured values may call back into this
  // backend. The state is Ended by now, so anything they post is refused.
  dropped.clear();
  dropped_timers.clear();
  // The host is told while windows are still live and this thread still counts as the main one;
  // both are cleared only afterwards.
  host.on_exit(code);
  {
    std::lock_guard lock(state_mutex_);
    for (auto& [label, record] : windows_) {
      // Records are marked and not erased, so window_record can still report them after the loop
      // has ended.
      record.destroyed = true;
      record.visible = false;
      record.focused = false;
    }
  }
  {
    std::lock_guard lock(loop_mutex_);
    // A default thread id equals that of no running thread, so is_main_thread is false everywhere
    // from here on.
    main_thread_ = {};
    host_ = nullptr;
  }
  loop_changed_.notify_all();
  return code;
}

// Tasks are accepted only while the loop is Running. Before run, and from quit onwards, the result
// is false and the task is destroyed without being run.
bool HeadlessBackend::post(std::function<void()> task) {
  {
    std::lock_guard lock(loop_mutex_);
    if (loop_state_ != LoopState::Running) return false;
    tasks_.push_back(std::move(task));
  }
  loop_changed_.notify_all();
  return true;
}

bool HeadlessBackend::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  // A negative delay counts as zero: -5 ms asked for at clock time 100 ms is due at 100 ms. The
  // clock is read before loop_mutex_ is taken, so that the lock is not held during a call into the
  // clock, which itself calls next_due and run_next.
  const util::SteadyTime due = clock_->steady_now() + std::max(delay, std::chrono::milliseconds{0});
  std::lock_guard lock(loop_mutex_);
  if (loop_state_ != LoopState::Running) return false;
  timers_.push_back(Timer{due, next_timer_order_++, std::move(task)});
  return true;
}

std::optional<util::SteadyTime> HeadlessBackend::next_due() const {
  std::lock_guard lock(loop_mutex_);
  auto next = earliest(timers_);
  if (next == timers_.end()) return std::nullopt;
  return next->due;
}

// One timer at a time, so a timer set by a running timer and due before the
// clock's target still runs in the same advance.
void HeadlessBackend::run_next() {
  std::function<void()> task;
  {
    std::lock_guard lock(loop_mutex_);
    auto next = earliest(timers_);
    if (next == timers_.end()) return;
    task = std::move(next->task);
    timers_.erase(next);
  }
  // Waiting here lets a timer's own new timers be seen before the next one is chosen. With timers
  // due at 10 and 30, where the first sets one for 20, the order is 10, 20, 30. If the loop is not
  // running, the timer is already off the list and its task is discarded.
  if (post(std::move(task))) drain();
}

void HeadlessBackend::advance_time(std::chrono::milliseconds by) { clock_->advance(by); }

std::chrono::milliseconds HeadlessBackend::elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_->steady_now() - started_at_);
}

std::size_t HeadlessBackend::pending_timers() const {
  std::lock_guard lock(loop_mutex_);
  return timers_.size();
}

bool HeadlessBackend::is_main_thread() const {
  std::lock_guard lock(loop_mutex_);
  return loop_state_ != LoopState::NotStarted && main_thread_ == std::this_thread::get_id();
}

// False means there is no loop to end, either before run or after it has ended. The task now
// running is not interrupted; the loop notices the new state when that task returns.
bool HeadlessBackend::quit(int code) {
  {
    std::lock_guard lock(loop_mutex_);
    if (loop_state_ == LoopState::Quitting) return true;  // the first code stands
    if (loop_state_ != LoopState::Running) return false;
    loop_state_ = LoopState::Quitting;
    quit_code_ = code;
  }
  loop_changed_.notify_all();
  return true;
}

void HeadlessBackend::end_process(int code) {
  {
    std::lock_guard lock(loop_mutex_);
    // Only the code is recorded and the process goes on. The first code is kept until a loop that
    // ends writes its own.
    if (!exit_code_) exit_code_ = code;
  }
  loop_changed_.notify_all();
}

void HeadlessBackend::wait_until_ready() {
  std::unique_lock lock(loop_mutex_);
  loop_changed_.wait(lock, [&] { return ready_ || loop_state_ == LoopState::Ended; });
}

void HeadlessBackend::drain() {
  // The main thread would be waiting for a task that only it can run, so here it gets no barrier
  // at all.
  if (is_main_thread()) return;
  // Shared with the task, because drain can return on Ended while the barrier still sits unrun
  // among the dropped tasks.
  auto done = std::make_shared<bool>(false);
  // The queue is first in, first out, so once this task runs, everything posted before it has
  // finished. Tasks which those tasks posted themselves may still be waiting behind it.
  bool posted = post([this, done] {
    {
      std::lock_guard lock(loop_mutex_);
      *done = true;
    }
    loop_changed_.notify_all();
  });
  if (!posted) return;
  std::unique_lock lock(loop_mutex_);
  loop_changed_.wait(lock, [&] { return *done || loop_state_ == LoopState::Ended; });
}

void HeadlessBackend::inject_reopen() {
  post([this] {
    BackendHost* host = nullptr;
    {
      // The pointer is copied under the lock and used after it is released, since the host's
      // handler may post or quit.
      std::lock_guard lock(loop_mutex_);
      host = host_;
    }
    if (host) host->on_reopen();
  });
}

std::optional<int> HeadlessBackend::exit_code() const {
  std::lock_guard lock(loop_mutex_);
  return exit_code_;
}

std::string HeadlessBackend::invoke_key() const {
  std::lock_guard lock(loop_mutex_);
  return invoke_key_;
}

void HeadlessBackend::send_page_request(PageRequest request, PageReply reply) {
  // Shared between the task and this function: post takes the task by value, so a reply moved into
  // a refused task would be lost before it could be called below.
  auto shared_reply = std::make_shared<PageReply>(std::move(reply));
  bool posted = post([this, request = std::move(request), shared_reply]() mutable {
    BackendHost* host = nullptr;
    {
      std::lock_guard lock(loop_mutex_);
      host = host_;
    }
    if (host) host->on_page_request(std::move(request), std::move(*shared_reply));
  });
  // Only a refused post is answered here. A request that was accepted but dropped at the exit has
  // its reply destroyed uncalled.
  if (!posted && *shared_reply) (*shared_reply)(false, std::string(kLoopNotRunningText));
}

// Runs the job on a worker while the calling thread keeps serving the queue, so a job that waits
// for main-thread work, for example through drain, does not deadlock. The worker writes to the
// local done, so this function must not return before it is set.
void HeadlessBackend::run_while_serving(std::function<void()> job) {
  bool done = false;  // under loop_mutex_
  util::WorkerJob worker(std::move(job), [this, &done] {
    {
      std::lock_guard lock(loop_mutex_);
      done = true;
    }
    loop_changed_.notify_all();
  });
  // The loop's own queue, so posted tasks and page requests are handled
  // meanwhile, in order.
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(loop_mutex_);
      // Quitting is not part of this wait. If a served task calls quit, the job is still waited
      // for, and the outer loop stops afterwards.
      loop_changed_.wait(lock, [&] { return done || !tasks_.empty(); });
      // Tasks still queued when the job finishes are left to the outer loop.
      if (done) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    (void)util::guarded("main-thread task", task);
  }
  worker.finish();
}

// ---- windows

std::optional<std::string> HeadlessBackend::take_failure(std::string_view label,
                                                         std::string_view operation) const {
  // The caller must hold state_mutex_. Erasing the entry makes each planted failure hit once; the
  // map is mutable so that the const window_state can use one up too.
  auto found = failures_.find({std::string(label), std::string(operation)});
  if (found == failures_.end()) return std::nullopt;
  auto text = std::move(found->second);
  failures_.erase(found);
  return text;
}

// The caller must hold state_mutex_ for as long as it uses the pointer. A closed window counts as
// missing although its record is still in the map.
WindowRecord* HeadlessBackend::live_window(std::string_view label) {
  auto found = windows_.find(label);
  return found == windows_.end() || found->second.destroyed ? nullptr : &found->second;
}

const WindowRecord* HeadlessBackend::live_window(std::string_view label) const {
  auto found = windows_.find(label);
  return found == windows_.end() || found->second.destroyed ? nullptr : &found->second;
}

double HeadlessBackend::scale_factor() const {
  // The first monitor's scale applies to every window, wherever the window is placed.
  return monitors_.empty() ? 1.0 : monitors_.front().scale_factor;
}

util::Status HeadlessBackend::create_window(const NewWindow& request) {
  std::lock_guard lock(state_mutex_);
  const auto& config = request.config;
  if (auto failure = take_failure(config.label, "create")) return util::fail(*failure);
  if (live_window(config.label)) {
    return util::fail("a window labelled `" + config.label + "` already exists");
  }
  WindowRecord record;
  record.label = config.label;
  record.page = config.page;
  record.title = config.title;
  record.size = config.size;
  record.min_size = config.min_size;
  // An explicit position wins over centering; with neither, the record keeps its default position.
  if (config.position) {
    record.position = *config.position;
  } else if (config.centered && !monitors_.empty()) {
    const auto& screen = monitors_.front();
    double scale = screen.scale_factor;
    // Monitor sizes are physical and window sizes logical, hence the division. A 1920 by 1080
    // screen at scale 1.5 is 1280 by 720 logical; an 800 by 600 window leaves 480 by 120 free and
    // lands at 240, 60.
    double free_width = screen.size.width / scale - config.size.width;
    double free_height = screen.size.height / scale - config.size.height;
    record.position = {screen.position.x / scale + free_width / 2,
                       screen.position.y / scale + free_height / 2};
  }
  record.visible = config.visible;
  // A panel can never be focused, whatever its configuration says, and a window created hidden
  // does not start with focus.
  record.focusable = config.focusable && !config.panel;
  record.focused = config.visible && config.focused && record.focusable;
  record.transparent = config.transparent;
  record.decorations = config.decorations;
  record.panel = config.panel;
  record.has_icon = request.icon && request.icon->valid();
  // At most one window has focus, so the others lose it before the new record is stored.
  if (record.focused) {
    for (auto& [label, other] : windows_) other.focused = false;
  }
  // Assignment overwrites the record of a closed window with the same label, so a label can be
  // used again.
  windows_[config.label] = std::move(record);
  return {};
}

bool HeadlessBackend::has_window(std::string_view label) const {
  std::lock_guard lock(state_mutex_);
  return live_window(label) != nullptr;
}

std::vector<std::string> HeadlessBackend::window_labels() const {
  std::lock_guard lock(state_mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, record] : windows_) {
    if (!record.destroyed) labels.push_back(label);
  }
  return labels;
}

util::Status HeadlessBackend::window_action(std::string_view label, WindowAction action) {
  std::lock_guard lock(state_mutex_);
  auto* window = live_window(label);
  if (!window) return util::fail(window_not_found(label));
  // Looked up after the window, so a failure planted for a missing window is not used up. It also
  // comes before any change, so a failed action leaves the record as it was.
  if (auto failure = take_failure(label, action_name(action))) return util::fail(*failure);
  switch (action) {
    case WindowAction::Show:
      window->visible = true;
      break;
    case WindowAction::Hide:
      window->visible = false;
      window->focused = false;
      break;
    case WindowAction::Minimize:
      window->minimized = true;
      window->focused = false;
      break;
    case WindowAction::Unminimize:
      window->minimized = false;
      break;
    case WindowAction::SetFocus:
      // For a window that cannot be focused the call still succeeds, and the current focus stays
      // where it is.
      if (window->focusable) {
        for (auto& [other_label, other] : windows_) other.focused = false;
        window->focused = true;
      }
      break;
    case WindowAction::TakeFocusOnClick:
      break;
    case WindowAction::ReturnFocus:
    case WindowAction::RefuseFocus:
      window->focused = false;
      break;
    case WindowAction::Close:
      // The record stays readable through window_record. The host is told through the queue
      // because state_mutex_ is held here, and a handler that asked about windows would deadlock.
      // If the loop is not running, the post is refused and the host hears nothing.
      window->destroyed = true;
      window->visible = false;
      window->focused = false;
      // As a real window's, the page goes with it; told after this action returns.
      post([this, left = std::string(label)] {
        BackendHost* host = nullptr;
        {
          std::lock_guard loop_lock(loop_mutex_);
          host = host_;
        }
        if (host) host->on_page_left(left);
      });
      break;
  }
  return {};
}

util::Result<WindowState> HeadlessBackend::window_state(std::string_view label) const {
  std::lock_guard lock(state_mutex_);
  const auto* window = live_window(label);
  if (!window) return util::fail(window_not_found(label));
  if (auto failure = take_failure(label, "state")) return util::fail(*failure);
  double scale = scale_factor();
  WindowState state;
  state.visible = window->visible;
  state.minimized = window->minimized;
  state.focused = window->focused;
  state.outer_position = {to_physical(window->position.x, scale),
                          to_physical(window->position.y, scale)};
  // Records have no frame, so the outer size is just the window's size in physical pixels: 800
  // wide at scale 1.5 gives 1200.
  state.outer_size = {to_physical_size(window->size.width, scale),
                      to_physical_size(window->size.height, scale)};
  state.scale_factor = scale;
  return state;
}

util::Status HeadlessBackend::set_window_position(std::string_view label, LogicalPosition position) {
  std::lock_guard lock(state_mutex_);
  auto* window = live_window(label);
  if (!window) return util::fail(window_not_found(label));
  if (auto failure = take_failure(label, "set_position")) return util::fail(*failure);
  window->position = position;
  return {};
}

util::Status HeadlessBackend::set_window_size(std::string_view label, LogicalSize size) {
  std::lock_guard lock(state_mutex_);
  auto* window = live_window(label);
  if (!window) return util::fail(window_not_found(label));
  if (auto failure = take_failure(label, "set_size")) return util::fail(*failure);
  window->size = size;
  return {};
}

void HeadlessBackend::evaluate_script(std::string_view label, const std::string& script) {
  std::lock_guard lock(state_mutex_);
  // Without a live window the script is dropped, even if pages are attached under that label.
  if (!live_window(label)) return;
  auto delivery = parse_delivery(script);
  if (!delivery) return;  // not an event delivery: nothing for a fake page
  // Delivered under the lock, so every page sees the scripts in their order.
  auto [first, last] = pages_.equal_range(label);
  for (auto it = first; it != last;) {
    // The locked pointer keeps the sink alive during the call. As state_mutex_ is held, deliver
    // must not call back into functions here that take it.
    if (auto page = it->second.lock()) {
      page->deliver(*delivery);
      ++it;
    } else {
      // Expired pages are removed as they are met; erase gives the next position, so only the
      // other branch advances.
      it = pages_.erase(it);
    }
  }
}

std::vector<Monitor> HeadlessBackend::monitors() const {
  std::lock_guard lock(state_mutex_);
  return monitors_;
}

util::Result<PhysicalPosition> HeadlessBackend::cursor_position() const {
  std::lock_guard lock(state_mutex_);
  return cursor_;
}

// ---- test driving

std::optional<WindowRecord> HeadlessBackend::window_record(std::string_view label) const {
  std::lock_guard lock(state_mutex_);
  auto found = windows_.find(label);
  if (found == windows_.end()) return std::nullopt;
  return found->second;
}

void HeadlessBackend::fail_operation(std::string label, std::string operation, std::string error_text) {
  std::lock_guard lock(state_mutex_);
  // Planting a second failure for the same window and operation replaces the first one; they do
  // not queue up.
  failures_[{std::move(label), std::move(operation)}] = std::move(error_text);
}

void HeadlessBackend::set_monitors(std::vector<Monitor> monitors) {
  std::lock_guard lock(state_mutex_);
  // Windows keep their logical positions and sizes, but window_state reports them with the new
  // first monitor's scale.
  monitors_ = std::move(monitors);
}

void HeadlessBackend::set_cursor_position(PhysicalPosition position) {
  std::lock_guard lock(state_mutex_);
  cursor_ = position;
}

void HeadlessBackend::attach_page(std::string label, std::weak_ptr<PageSink> page) {
  std::lock_guard lock(state_mutex_);
  // Several pages may share one label, and each of them receives that window's deliveries.
  pages_.emplace(std::move(label), std::move(page));
}

}  // namespace talvero::framework::headless
