/*
 * Carries window commands and queries to the main thread and brings their outcome back to the
 * caller. A Window holds only a weak reference to the application core and a label; the label goes
 * to the backend with each call. Commands pass through act, state queries through read_state, and
 * the two setters call on_main directly, so all of them share its handling of a core that is gone.
 */
#include "framework/window.h"

#include "framework/backend.h"
#include "framework/detail/app_core.h"

namespace talvero::framework {

std::string window_not_found(std::string_view label) {
  return "window `" + std::string(label) + "` not found";
}

namespace {

// Runs `operation(backend)` on the main thread and flattens the two layers of
// failure (no loop; the operation's own error).
template <class T, class F>
util::Result<T> on_main(const std::weak_ptr<detail::AppCore>& weak, const std::string& label,
                        F operation) {
  // The lock keeps the core alive for the whole call. A Window may outlive the application, and
  // then the caller gets the not-found text.
  auto core = weak.lock();
  if (!core) return util::fail(window_not_found(label));
  // The lambda holds its own copies of the core pointer and the operation, so it does not depend
  // on this stack frame.
  auto answer = core->handle().run_on_main_sync(
      [core, operation] { return operation(core->backend()); });
  // Covers only a call that could not be run. The callers here use a Status or Result as T, so the
  // operation's own error stays inside the returned value and they unpack it.
  if (!answer) return util::fail(answer.error());
  return std::move(answer).value();
}

// Fetches a whole WindowState and lets pick take one field, so two queries in a row may describe
// different moments.
template <class T, class Pick>
util::Result<T> read_state(const std::weak_ptr<detail::AppCore>& weak, const std::string& label,
                           Pick pick) {
  auto state = on_main<util::Result<WindowState>>(
      weak, label, [label](Backend& backend) { return backend.window_state(label); });
  if (!state) return util::fail(state.error());
  // The inner error is the backend's own answer; both layers must hold a value before pick may
  // read the state.
  if (!state.value()) return util::fail(state.value().error());
  return pick(state.value().value());
}

}  // namespace

Window::Window(std::weak_ptr<detail::AppCore> core, std::string label)
    : core_(std::move(core)), label_(std::move(label)) {}

namespace {

util::Status act(const std::weak_ptr<detail::AppCore>& core, const std::string& label,
                 WindowAction action) {
  auto done = on_main<util::Status>(
      core, label, [label, action](Backend& backend) { return backend.window_action(label, action); });
  if (!done) return util::fail(done.error());
  return done.value();
}

}  // namespace

util::Status Window::show() const { return act(core_, label_, WindowAction::Show); }
util::Status Window::hide() const { return act(core_, label_, WindowAction::Hide); }
util::Status Window::minimize() const { return act(core_, label_, WindowAction::Minimize); }
util::Status Window::unminimize() const { return act(core_, label_, WindowAction::Unminimize); }
util::Status Window::set_focus() const { return act(core_, label_, WindowAction::SetFocus); }
util::Status Window::take_focus_on_click() const { return act(core_, label_, WindowAction::TakeFocusOnClick); }
util::Status Window::return_focus() const { return act(core_, label_, WindowAction::ReturnFocus); }
util::Status Window::refuse_focus() const { return act(core_, label_, WindowAction::RefuseFocus); }
util::Status Window::close() const { return act(core_, label_, WindowAction::Close); }

// The field type is spelled out because it appears only in read_state's return type and cannot be
// deduced.
util::Result<bool> Window::is_visible() const {
  return read_state<bool>(core_, label_, [](const WindowState& s) { return s.visible; });
}
util::Result<bool> Window::is_minimized() const {
  return read_state<bool>(core_, label_, [](const WindowState& s) { return s.minimized; });
}
util::Result<bool> Window::is_focused() const {
  return read_state<bool>(core_, label_, [](const WindowState& s) { return s.focused; });
}
util::Result<PhysicalPosition> Window::outer_position() const {
  return read_state<PhysicalPosition>(core_, label_,
                                      [](const WindowState& s) { return s.outer_position; });
}
util::Result<PhysicalSize> Window::outer_size() const {
  return read_state<PhysicalSize>(core_, label_, [](const WindowState& s) { return s.outer_size; });
}
util::Result<double> Window::scale_factor() const {
  return read_state<double>(core_, label_, [](const WindowState& s) { return s.scale_factor; });
}

util::Status Window::set_position(LogicalPosition position) const {
  // Copying the label into the capture keeps the lambda independent of this Window object.
  auto done = on_main<util::Status>(core_, label_, [label = label_, position](Backend& backend) {
    return backend.set_window_position(label, position);
  });
  if (!done) return util::fail(done.error());
  return done.value();
}

util::Status Window::set_size(LogicalSize size) const {
  auto done = on_main<util::Status>(core_, label_, [label = label_, size](Backend& backend) {
    return backend.set_window_size(label, size);
  });
  if (!done) return util::fail(done.error());
  return done.value();
}

}  // namespace talvero::framework
