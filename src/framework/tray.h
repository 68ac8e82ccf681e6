#pragma once
// The tray icon with its menu. Registered as a service; the desktop backend
// provides the implementation. The application reaches it through
// `AppHandle::show_tray`, which calls it on the main thread; the item actions
// run there too.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.h"
#include "framework/rgba_image.h"
#include "util/result.h"

namespace talvero::framework {

struct TrayMenuItem {
  std::string id;    // handed to the action; empty for a separator
  std::string text;
  bool separator = false;
};

class Tray : public Service {
 public:
  using OnActivate = std::function<void(const std::string& item_id)>;

  std::string name() const override { return "tray"; }
  util::Status init(AppHandle) override { return {}; }
  void cleanup() override { remove(); }

  // Shows the icon with its title and menu, replacing what was shown. An
  // empty image shows the icon without a picture. Where the desktop has no
  // tray, nothing is shown and this still succeeds.
  virtual util::Status show(const RgbaImage& icon, std::string_view title,
                            const std::vector<TrayMenuItem>& menu, OnActivate on_activate) = 0;
  // Takes the icon away; nothing happens when none is shown.
  virtual void remove() = 0;
};

}  // namespace talvero::framework
