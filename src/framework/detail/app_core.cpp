/*
 * Runs the application behind the handles: it starts and undoes the services, creates the windows
 * and moves work and events to the main thread. The backend drives it through the host callbacks,
 * on_ready first and on_exit last, and page requests pass through on_page_request to a framework
 * operation or the invoke handler. Exit has two paths, through the loop or, when no loop takes the
 * request, directly; both end in cleanup_once. The state map has its own lock, while window
 * records and held requests belong to the main thread.
 */
#include "framework/detail/app_core.h"

#include <utility>

#include "framework/access_rules.h"
#include "framework/event_names.h"
#include "framework/event_script.h"
#include "framework/framework_operations.h"
#include "framework/detail/missing_services.h"
#include "framework/launch_at_login.h"
#include "framework/opener.h"
#include "framework/page_bridge.h"
#include "framework/tray.h"
#include "util/guard.h"
#include "util/log.h"

namespace talvero::framework::detail {

namespace {

std::string page_url(std::string_view page) {
  std::string url(kPageOrigin);
  if (page.empty() || page.front() != '/') url += '/';
  url += page;
  return url;
}

}  // namespace

AppCore::AppCore(CoreParts parts)
    : backend_(std::move(parts.backend)),
      invoke_key_(std::move(parts.invoke_key)),
      context_(std::move(parts.context)),
      services_(std::move(parts.services)),
      setup_(std::move(parts.setup)),
      invoke_handler_(std::move(parts.invoke_handler)) {
  // When two states share a type, the later one replaces the earlier.
  for (auto& [type, value] : parts.states) states_[type] = std::move(value);
  for (auto& service : services_) {
    // The first service that implements an interface takes the role, and one service may fill
    // several. The raw pointers stay valid because services_ owns the objects as long as the core
    // lives.
    if (!launch_at_login_) launch_at_login_ = dynamic_cast<LaunchAtLogin*>(service.get());
    if (!opener_) opener_ = dynamic_cast<Opener*>(service.get());
    if (!tray_) tray_ = dynamic_cast<Tray*>(service.get());
  }
  if (!launch_at_login_) launch_at_login_ = &missing_launch_at_login();
  if (!opener_) opener_ = &missing_opener();
  if (!tray_) tray_ = &missing_tray();
}

AppCore::~AppCore() = default;

// Null when the type is not managed. The caller gets its own shared reference, so the value is
// used outside the lock.
std::shared_ptr<void> AppCore::state(std::type_index type) const {
  std::lock_guard lock(states_mutex_);
  auto found = states_.find(type);
  return found == states_.end() ? nullptr : found->second;
}

util::Status AppCore::init_services() {
  auto app = handle();
  for (auto& service : services_) {
    auto status = service->init(app);
    if (!status) {
      // The failing service is not counted and so not cleaned up here. If the third fails, the
      // count is 2 and the second, then the first, are undone. Setting the count to zero keeps a
      // later cleanup_once from undoing them again.
      cleanup_services(std::exchange(initialised_services_, 0));
      return status;
    }
    if (service->handed_over()) {
      // The other instance owns everything this one would have made; only the
      // services before this one are undone.
      handed_over_ = true;
      cleanup_services(std::exchange(initialised_services_, 0));
      return {};
    }
    ++initialised_services_;
  }
  return {};
}

LaunchAtLogin& AppCore::launch_at_login() const { return *launch_at_login_; }
Opener& AppCore::opener() const { return *opener_; }
Tray& AppCore::tray() const { return *tray_; }

util::Status AppCore::run_on_main(std::function<void()> task) const {
  if (backend_->is_main_thread()) {
    // Runs inline, so it overtakes tasks that are already queued.
    task();
    return {};
  }
  if (!backend_->post(std::move(task))) return util::fail(std::string(kLoopNotRunningText));
  return {};
}

void AppCore::run_while_serving(std::function<void()> job) const {
  if (!backend_->is_main_thread()) {
    job();  // off the main thread nothing waits on the loop
    return;
  }
  backend_->run_while_serving(std::move(job));
}

int AppCore::run(RunEventHandler on_event) {
  // An exit that came before the loop started has already cleaned up, so the loop must not start
  // any more.
  if (ended_without_loop_) return exit_code_;
  // Must be set before the loop runs, since on_ready already notifies.
  on_event_ = std::move(on_event);
  return backend_->run(*this);
}

void AppCore::exit(int code) {
  // Once the loop has taken the request, clean-up is left to on_exit.
  if (backend_->quit(code)) return;
  // No loop to take the request: clean up here and end at once. The first
  // such exit decides the code, as the process would have ended there.
  if (!ended_without_loop_.exchange(true)) exit_code_ = code;
  cleanup_once();
  backend_->end_process(code);
}

// Success means the script was run or queued, not that a page received it; an unknown target is
// ignored by the backend.
util::Status AppCore::emit(const std::optional<std::string>& target, std::string_view event,
                           const util::Json& payload) const {
  if (!is_valid_event_name(event)) return util::fail(std::string(kInvalidEventNameText));
  // Written here, on the sender's thread, so the main thread only hands it on.
  auto script = event_delivery_script(event, target, payload);
  // The task holds the backend itself, so it doesn't depend on this core still being alive when it
  // runs.
  auto backend = backend_;
  return run_on_main([backend, target, script = std::move(script)] {
    if (target) {
      backend->evaluate_script(*target, script);
      return;
    }
    // The labels are read when the task runs, so a window created after the call but before the
    // task is included.
    for (const auto& label : backend->window_labels()) backend->evaluate_script(label, script);
  });
}

util::Result<std::shared_ptr<Window>> AppCore::create_window(const WindowConfig& config) {
  auto self = shared_from_this();
  auto created =
      handle().run_on_main_sync([self, config] { return self->create_window_on_main(config); });
  // Two layers of failure: the outer one means the main thread could not be reached, the inner one
  // that the creation itself failed.
  if (!created) return util::fail(created.error());
  if (!created.value()) return util::fail(created.value().error());
  return std::make_shared<Window>(self, config.label);
}

util::Status AppCore::create_window_on_main(const WindowConfig& config) {
  if (backend_->has_window(config.label)) {
    return util::fail("a window labelled `" + config.label + "` already exists");
  }
  auto status = backend_->create_window(NewWindow{config, page_url(config.page), context_.default_window_icon});
  // Recorded only on success. The entry outlasts the window and is overwritten when the label is
  // used again.
  if (status) created_windows_[config.label] = config;
  return status;
}

std::optional<WindowConfig> AppCore::created_window_config(std::string_view label) const {
  auto found = created_windows_.find(label);
  if (found == created_windows_.end()) return std::nullopt;
  return found->second;
}

void AppCore::notify(RunEventKind kind, std::string window_label) {
  if (on_event_) on_event_(handle(), RunEvent{kind, std::move(window_label)});
}

void AppCore::on_ready() {
  for (const auto& config : context_.windows) {
    // Such a window stays in the configuration and can be created later.
    if (!config.create_at_start) continue;
    auto status = create_window_on_main(config);
    if (!status) {
      util::log_line("Failed to setup app: " + status.error());
      exit(101);
      return;
    }
  }
  if (setup_) {
    in_setup_ = true;
    auto status = util::guarded("setup", [&] { return setup_(handle()); });
    in_setup_ = false;
    if (!status) {
      held_requests_.clear();  // their pages' calls are rejected
      util::log_line("Failed to setup app: " + status.error());
      exit(101);
      return;
    }
  }
  notify(RunEventKind::Ready);
  // The held commands, in the order they came.
  for (auto& [request, reply] : std::exchange(held_requests_, {})) {
    // Held requests were stored unchecked, so they pass through the key and access checks now.
    on_page_request(std::move(request), std::move(reply));
  }
}

void AppCore::on_reopen() { notify(RunEventKind::Reopen); }

// The same exit as the quit command's and the tray's.
void AppCore::on_quit_signal() { exit(0); }

void AppCore::on_page_left(const std::string& label) { notify(RunEventKind::PageLeft, label); }

void AppCore::on_exit(int code) {
  exit_code_ = code;
  // Clean-up comes before the event, so an Exit handler finds the services already undone.
  cleanup_once();
  notify(RunEventKind::Exit);
}

void AppCore::on_page_request(PageRequest request, PageReply reply) {
  // The setup hook comes before every command, also while one of its steps
  // lets the loop serve the pages.
  if (in_setup_) {
    held_requests_.emplace_back(std::move(request), std::move(reply));
    return;
  }
  if (auto checked = check_page_request(request, invoke_key_); !checked) {
    reply(false, checked.error());
    return;
  }
  // A view into the request: it must not be read once the request has been moved away.
  std::string_view cmd = request.cmd;
  if (!cmd.starts_with(kFrameworkCommandPrefix)) {
    dispatch_command(std::move(request), std::move(reply));
    return;
  }
  // What remains is a name such as "event|listen", the form the access rules list.
  auto operation = cmd.substr(kFrameworkCommandPrefix.size());
  if (!is_operation_allowed(context_.access_rules, operation, request.window_label,
                            is_local_page(request.page_uri))) {
    reply(false, std::string(cmd) + " not allowed on window \"" + request.window_label + "\"");
    return;
  }
  const auto* args = std::get_if<util::Json>(&request.payload);
  if (!args) {
    reply(false, std::string(cmd) + " expects a JSON payload");
    return;
  }
  // A fault in an operation answers the page; it never reaches the loop.
  auto answer = util::guarded(cmd, [&] { return run_framework_operation(*this, operation, request.window_label, *args); });
  if (answer) {
    reply(true, std::move(answer).value());
  } else {
    reply(false, answer.error());
  }
}

void AppCore::dispatch_command(PageRequest request, PageReply reply) {
  InvokeCall call{request.cmd, std::move(request.payload), request.window_label, handle(),
                  Responder(std::move(reply))};
  // A fault in a command body answers the call instead of ending the loop.
  auto handled = util::guarded("command " + call.name, [&] { return invoke_handler_ && invoke_handler_(call); });
  if (!handled) {
    // A handler may have answered before it failed; the check prevents a second answer.
    if (!call.responder.answered()) call.responder.reject("command " + call.name + " failed: " + handled.error());
    return;
  }
  // False means no handler knew the command. After true without an answer, the call is left open
  // for a later reply.
  if (!handled.value() && !call.responder.answered()) {
    call.responder.reject("Command " + call.name + " not found");
  }
}

void AppCore::cleanup_services(std::size_t count) {
  // Last initialised goes first, so a service can still rely on those started before it.
  for (std::size_t i = count; i > 0; --i) services_[i - 1]->cleanup();
}

void AppCore::cleanup_once() {
  // Both exit paths can arrive here, on different threads; the exchange lets only the first go on.
  if (cleaned_up_.exchange(true)) return;
  cleanup_services(initialised_services_);
}

}  // namespace talvero::framework::detail
