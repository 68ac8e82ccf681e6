#pragma once
// What a window is made from: the configured "main" entry, or an entry built
// in code (the overlay panel).

#include <optional>
#include <string>

#include "framework/geometry.h"

namespace talvero::framework {

struct WindowConfig {
  std::string label;
  std::string page;  // a page of the embedded table, e.g. "index.html" or "index.html#recording"
  std::string title;
  LogicalSize size{800, 600};
  std::optional<LogicalSize> min_size;
  std::optional<LogicalPosition> position;  // none: placed by the system or centred
  bool centered = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focused = true;    // focused when shown
  bool focusable = true;  // may take the keyboard focus at all
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool file_drop_enabled = true;
  bool create_at_start = true;  // created by the framework when the loop is ready
  // A floating panel: keep-above, never takes the keyboard focus, no taskbar entry.
  bool panel = false;
};

}  // namespace talvero::framework
