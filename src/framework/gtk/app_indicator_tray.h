#pragma once
// The tray on Linux: an AyatanaAppIndicator (StatusNotifierItem) with a GTK
// menu. The icon is written as a PNG into a private folder made for it, since
// the indicator takes icons by file name. Without a tray host (plain X
// servers, stock GNOME) the indicator shows nothing and reports no error.

#include <filesystem>
#include <map>
#include <string>

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "framework/tray.h"
#include "util/glib_owners.h"

namespace talvero::framework::gtk {

class AppIndicatorTray final : public Tray {
 public:
  AppIndicatorTray() = default;
  ~AppIndicatorTray() override;
  AppIndicatorTray(const AppIndicatorTray&) = delete;
  AppIndicatorTray& operator=(const AppIndicatorTray&) = delete;

  util::Status show(const RgbaImage& icon, std::string_view title,
                    const std::vector<TrayMenuItem>& menu, OnActivate on_activate) override;
  void remove() override;

  // The private folder holding the icon file (empty when none is shown).
  const std::filesystem::path& icon_folder() const { return icon_folder_; }
  // Runs an item's action as a click on it would; false for an unknown id.
  bool activate_item(std::string_view item_id);

 private:
  util::Status write_icon(const RgbaImage& icon);
  static void on_item_activated(GtkMenuItem* item, gpointer self);

  util::GObjectPtr<AppIndicator> indicator_;
  util::GObjectPtr<GtkMenu> menu_;
  std::map<std::string, GtkMenuItem*, std::less<>> items_;  // owned by menu_
  OnActivate on_activate_;
  std::filesystem::path icon_folder_;
  std::filesystem::path icon_file_;
};

}  // namespace talvero::framework::gtk
