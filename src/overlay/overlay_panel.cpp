/*
 * Makes the overlay window once, keeps it in the shared context and moves, sizes, shows and hides
 * it from then on. Creation happens on the main thread only: ensure_overlay_panel either makes the
 * window directly or posts the making and answers null for now. Once registered, the panel is
 * found through the context from any thread.
 */
#include "overlay/overlay_panel.h"

#include <string>

#include "overlay/overlay_context.h"
#include "overlay/overlay_geometry.h"
#include "util/log.h"

namespace talvero::overlay {

framework::WindowConfig overlay_window_config(framework::LogicalPosition position) {
  framework::WindowConfig config;
  config.label = std::string(kOverlayLabel);
  config.page = "index.html#recording";
  config.title = "Recording";
  config.size = kStatePillSize;
  config.position = position;
  config.resizable = false;
  // Made hidden, because show_overlay_panel places and sizes the window before it first appears.
  config.visible = false;
  config.focused = false;
  config.focusable = false;
  config.decorations = false;
  config.transparent = true;
  config.always_on_top = true;
  config.skip_taskbar = true;
  config.create_at_start = false;
  config.panel = true;
  return config;
}

std::optional<framework::Monitor> monitor_under_cursor(const framework::AppHandle& app) {
  auto fallback = app.primary_monitor();
  auto pointer = app.cursor_position();
  // An unreadable pointer position still gives the primary monitor, so the overlay can be placed.
  if (!pointer) return fallback;
  return monitor_under_point(app.available_monitors(), pointer.value(), fallback);
}

std::shared_ptr<framework::Window> get_overlay_panel(const framework::AppHandle& app) {
  auto context = overlay_context(app);
  return context ? context->panel() : nullptr;
}

namespace {

// Main thread only.
std::shared_ptr<framework::Window> make_overlay_panel(const framework::AppHandle& app,
                                                      OverlayContext& context) {
  // Looked up again because several threads may have posted a making before the first one ran; the
  // later ones then find the panel and create nothing.
  if (auto panel = context.panel()) return panel;
  // A window that already carries the label is adopted into the context instead of being made a
  // second time.
  if (auto existing = app.get_window(kOverlayLabel)) {
    context.register_panel(existing);
    return existing;
  }
  auto monitor = monitor_under_cursor(app);
  if (!monitor) return nullptr;

  // Recorded only on Linux; kept so the policy reads the same during creation.
  auto policy = app.activation_policy();
  (void)app.set_activation_policy(framework::ActivationPolicy::Prohibited);
  auto made = app.create_window(overlay_window_config(overlay_pill_position(*monitor)));
  (void)app.set_activation_policy(policy);
  // Nothing is registered on failure, which is what lets a later call try again.
  if (!made) {
    util::log_line("failed to create recording overlay panel: " + made.error());
    return nullptr;
  }
  context.register_panel(made.value());
  return made.value();
}

}  // namespace

std::shared_ptr<framework::Window> ensure_overlay_panel(const framework::AppHandle& app) {
  auto context = overlay_context(app);
  if (!context) return nullptr;
  if (auto panel = context->panel()) return panel;
  if (app.is_main_thread()) return make_overlay_panel(app, *context);
  // A failed post means the loop has ended: there is nothing to show any more.
  (void)app.run_on_main([app, context] { make_overlay_panel(app, *context); });
  // The caller gets null even though the making is posted; once it has run, the next call finds
  // the panel in the context.
  return nullptr;
}

void show_overlay_panel(const framework::AppHandle& app, const framework::Window& panel, Placement place,
                        framework::LogicalSize size) {
  // The placement function sees only the monitor, not the size, so each placement has to match the
  // size passed with it.
  if (auto monitor = monitor_under_cursor(app)) (void)panel.set_position(place(*monitor));
  (void)panel.set_size(size);
  (void)panel.show();
}

void hide_overlay_panel(const framework::Window& panel) { (void)panel.hide(); }

void return_overlay_focus(const framework::AppHandle& app) {
  if (auto panel = get_overlay_panel(app)) (void)panel->return_focus();
}

}  // namespace talvero::overlay
