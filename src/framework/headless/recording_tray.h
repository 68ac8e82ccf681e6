#pragma once
// A Tray for tests: records what `show` got, runs an item's action by id on
// the main thread as a click would, and fails `show` when told to.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/app_handle.h"
#include "framework/tray.h"

namespace talvero::framework::headless {

class RecordingTray final : public Tray {
 public:
  util::Status init(AppHandle app) override;

  util::Status show(const RgbaImage& icon, std::string_view title, const std::vector<TrayMenuItem>& menu,
                    OnActivate on_activate) override;
  void remove() override;

  // Every later `show` fails with `error_text` (none: succeed again).
  void set_error(std::optional<std::string> error_text);

  // What the last successful `show` got; `shown()` is false before it and
  // after `remove`.
  bool shown() const;
  std::string title() const;
  std::vector<TrayMenuItem> menu() const;
  RgbaImage icon() const;
  // Runs the action of the item with that id on the main thread and waits for
  // it; false when no item has that id (or the loop has ended).
  bool click(const std::string& item_id) const;

 private:
  mutable std::mutex mutex_;
  WeakAppHandle app_;
  std::optional<std::string> error_;
  bool shown_ = false;
  std::string title_;
  std::vector<TrayMenuItem> menu_;
  RgbaImage icon_;
  OnActivate on_activate_;
};

}  // namespace talvero::framework::headless
