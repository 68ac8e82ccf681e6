#pragma once
// The test's own connection to the X display the application runs on: keys
// posted through XTest by keycode, and the mapped top-level windows read by
// title.

#include <memory>
#include <optional>
#include <string>

// Xlib's own header stays out: its macros (Status, None) clash with ours.
struct _XDisplay;

namespace talvero::testing {

struct WindowBox {
  int width = 0;
  int height = 0;
};

class XDesktop {
 public:
  // None without a display or without XTest.
  static std::unique_ptr<XDesktop> open();
  ~XDesktop();
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  // X keycodes, not keysyms: Right Control is 105 and Escape 9 (the keysym
  // Control_R through xdotool presses Left Control as well).
  void press(unsigned keycode);
  void release(unsigned keycode);
  void tap(unsigned keycode);

  // The size of a viewable window titled exactly `title`, at any depth (a
  // window manager reparents decorated windows); none when none is viewable.
  std::optional<WindowBox> viewable_window(const std::string& title);

  // The clipboard's text (UTF8_STRING) as its owner answers within 5 s;
  // none when it has no owner or the owner refuses.
  std::optional<std::string> clipboard_text();
  // Whether some client owns the selection named `selection`.
  bool selection_owned(const std::string& selection);

 private:
  explicit XDesktop(_XDisplay* display) : display_(display) {}
  std::optional<WindowBox> search(unsigned long window, const std::string& title);

  _XDisplay* display_;
};

inline constexpr unsigned kRightControlKeycode = 105;
inline constexpr unsigned kEscapeKeycode = 9;

}  // namespace talvero::testing
