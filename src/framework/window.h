#pragma once
// A window of the application, by label. Every operation may be called from
// any thread: it runs on the main thread and answers the framework's error
// text on failure (for example when the window was closed meanwhile).

#include <memory>
#include <string>

#include "framework/geometry.h"
#include "util/result.h"

namespace talvero::framework {

namespace detail {
class AppCore;
}

class Window {
 public:
  Window(std::weak_ptr<detail::AppCore> core, std::string label);

  const std::string& label() const { return label_; }

  util::Status show() const;
  util::Status hide() const;
  util::Status minimize() const;
  util::Status unminimize() const;
  util::Status set_focus() const;
  // A panel (which never takes the keyboard focus by itself) takes it when
  // it is clicked, until refuse_focus or hide.
  util::Status take_focus_on_click() const;
  // The focus a panel took on a click goes back to the window that had it.
  util::Status return_focus() const;
  // As return_focus, and clicks no longer take the focus.
  util::Status refuse_focus() const;
  // Like the close button: destroys the window; the application keeps running.
  util::Status close() const;

  util::Result<bool> is_visible() const;
  util::Result<bool> is_minimized() const;
  util::Result<bool> is_focused() const;
  util::Result<PhysicalPosition> outer_position() const;
  util::Result<PhysicalSize> outer_size() const;
  util::Result<double> scale_factor() const;
  util::Status set_position(LogicalPosition position) const;
  util::Status set_size(LogicalSize size) const;

 private:
  std::weak_ptr<detail::AppCore> core_;
  std::string label_;
};

}  // namespace talvero::framework
