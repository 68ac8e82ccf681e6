#include "framework/gtk/app_indicator_tray.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "framework/services/paths.h"
#include "util/guard.h"

namespace talvero::framework::gtk {

namespace {

constexpr const char* kIndicatorId = "talvero";
constexpr const char* kItemIdKey = "talvero-tray-item-id";

// The user's private runtime folder when it passes the check; the system temp
// folder otherwise (the icon folder is made there under a name nobody can guess).
std::filesystem::path runtime_folder() {
  if (auto runtime = runtime_dir()) return *runtime;
  return g_get_tmp_dir();
}

// The icon's own PNG when it has one (encoding one takes a while at start-up);
// otherwise the pixels encoded here.
util::Status save_png(const RgbaImage& icon, const std::filesystem::path& file) {
  GError* raw_error = nullptr;
  bool saved = false;
  if (!icon.png.empty()) {
    saved = g_file_set_contents(file.c_str(), reinterpret_cast<const char*>(icon.png.data()),
                                static_cast<gssize>(icon.png.size()), &raw_error);
  } else {
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    util::GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width), static_cast<int>(icon.height),
        static_cast<int>(icon.width * 4)));
    g_bytes_unref(bytes);
    saved = gdk_pixbuf_save(pixbuf.get(), file.c_str(), "png", &raw_error, nullptr);
  }
  if (saved) return {};
  util::GErrorPtr error(raw_error);
  return util::fail(error ? error->message : "unknown error");
}

}  // namespace

AppIndicatorTray::~AppIndicatorTray() { remove(); }

util::Status AppIndicatorTray::write_icon(const RgbaImage& icon) {
  if (icon.width == 0 && icon.height == 0 && icon.rgba.empty()) {
    // No picture: the indicator gets an empty icon name.
    std::error_code ignored;
    if (!icon_file_.empty()) std::filesystem::remove(icon_file_, ignored);
    icon_file_.clear();
    return {};
  }
  if (!icon.valid()) return util::fail("The tray icon is not a valid RGBA image");
  if (icon_folder_.empty()) {
    // mkdtemp makes the folder with mode 0700 under a name nobody can guess.
    std::string pattern = (runtime_folder() / "talvero-tray-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return util::fail("Cannot make a folder for the tray icon");
    icon_folder_ = pattern;
  }
  // A new name for every icon: the indicator only reloads a changed path.
  auto file = icon_folder_ / ("icon-" + std::to_string(g_get_monotonic_time()) + ".png");
  if (auto saved = save_png(icon, file); !saved) return util::fail("Cannot write the tray icon: " + saved.error());
  std::error_code ignored;
  if (!icon_file_.empty()) std::filesystem::remove(icon_file_, ignored);
  icon_file_ = file;
  return {};
}

util::Status AppIndicatorTray::show(const RgbaImage& icon, std::string_view title,
                                    const std::vector<TrayMenuItem>& menu, OnActivate on_activate) {
  if (auto written = write_icon(icon); !written) return written;
  std::string title_text(title);

  util::GObjectPtr<GtkMenu> menu_ref(GTK_MENU(g_object_ref_sink(gtk_menu_new())));
  auto* new_menu = menu_ref.get();
  std::map<std::string, GtkMenuItem*, std::less<>> items;
  for (const auto& entry : menu) {
    if (entry.separator) {
      gtk_menu_shell_append(GTK_MENU_SHELL(new_menu), gtk_separator_menu_item_new());
      continue;
    }
    auto* item = GTK_MENU_ITEM(gtk_menu_item_new_with_label(entry.text.c_str()));
    g_object_set_data_full(G_OBJECT(item), kItemIdKey, g_strdup(entry.id.c_str()), g_free);
    g_signal_connect(item, "activate", G_CALLBACK(&AppIndicatorTray::on_item_activated), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(new_menu), GTK_WIDGET(item));
    items[entry.id] = item;
  }
  gtk_widget_show_all(GTK_WIDGET(new_menu));

  if (!indicator_) {
    indicator_.reset(app_indicator_new(kIndicatorId, icon_file_.c_str(),
                                       APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
  }
  app_indicator_set_icon_full(indicator_.get(), icon_file_.c_str(), title_text.c_str());
  // The indicator has no tooltip; its title stands in for one.
  app_indicator_set_title(indicator_.get(), title_text.c_str());
  app_indicator_set_menu(indicator_.get(), new_menu);
  app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);

  for (auto& [id, item] : items_) g_signal_handlers_disconnect_by_data(item, this);
  if (menu_) gtk_widget_destroy(GTK_WIDGET(menu_.get()));
  menu_ = std::move(menu_ref);
  items_ = std::move(items);
  on_activate_ = std::move(on_activate);
  return {};
}

void AppIndicatorTray::remove() {
  for (auto& [id, item] : items_) g_signal_handlers_disconnect_by_data(item, this);
  items_.clear();
  if (indicator_) app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE);
  indicator_.reset();
  if (menu_) gtk_widget_destroy(GTK_WIDGET(menu_.get()));
  menu_.reset();
  on_activate_ = nullptr;
  if (!icon_folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(icon_folder_, ignored);
  }
  icon_folder_.clear();
  icon_file_.clear();
}

bool AppIndicatorTray::activate_item(std::string_view item_id) {
  auto found = items_.find(item_id);
  if (found == items_.end()) return false;
  gtk_menu_item_activate(found->second);
  return true;
}

void AppIndicatorTray::on_item_activated(GtkMenuItem* item, gpointer data) {
  auto* self = static_cast<AppIndicatorTray*>(data);
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
  (void)util::guarded("tray menu", [&] {
    // A copy: the action may replace the menu and with it this callback.
    auto on_activate = self->on_activate_;
    if (id && on_activate) on_activate(id);
  });
}

}  // namespace talvero::framework::gtk
