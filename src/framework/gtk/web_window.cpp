#include "framework/gtk/web_window.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "framework/gtk/bridge_message.h"
#include "framework/gtk/gio_opener.h"
#include "framework/gtk/navigation_policy.h"
#include "framework/gtk/script_reply.h"
#include "util/guard.h"

namespace talvero::framework::gtk {

namespace {

// Connections a view would open by itself, before any request and outside
// the Content-Security-Policy (which governs requests only): <link
// rel=preconnect> and rel=dns-prefetch hints, and the early hints of a
// response. Our pages fetch nothing from other hosts, so none is needed.
constexpr std::string_view kSpeculativeConnections[] = {"LinkPreconnect", "LinkDNSPrefetch",
                                                        "LinkPreconnectEarlyHints", "LinkPrefetch"};

void open_no_speculative_connections(WebKitWebView* view) {
  auto* settings = webkit_web_view_get_settings(view);
  auto* features = webkit_settings_get_all_features();
  for (gsize at = 0; at < webkit_feature_list_get_length(features); ++at) {
    auto* feature = webkit_feature_list_get(features, at);
    const std::string_view name = webkit_feature_get_identifier(feature);
    if (std::ranges::find(kSpeculativeConnections, name) != std::ranges::end(kSpeculativeConnections)) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

constexpr const char* kMessageHandler = "tlv";
// The bridge script goes into our pages and nowhere else.
constexpr const char* kBridgeAllowList[] = {"talvero://localhost/*", nullptr};

int to_int(double value) { return static_cast<int>(std::lround(value)); }

std::uint32_t to_size(int logical, int scale) {
  return static_cast<std::uint32_t>(std::max(0, logical * scale));
}

}  // namespace

WebWindow::WebWindow(const WindowConfig& config, WebWindowSetup setup)
    : config_(config), setup_(std::move(setup)) {}

util::Result<std::unique_ptr<WebWindow>> WebWindow::create(const NewWindow& request,
                                                           WebWindowSetup setup) {
  if (!setup.context) return util::fail("no web context to show pages in");
  std::unique_ptr<WebWindow> window(new WebWindow(request.config, std::move(setup)));
  window->build(request.url);
  if (request.icon && request.icon->valid()) window->set_icon(*request.icon);
  return window;
}

WebWindow::~WebWindow() {
  setup_.kept_replies->close_page(page_);
  // No callback may reach this object once it is gone.
  g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

void WebWindow::set_icon(const RgbaImage& icon) {
  // GdkPixbuf takes straight RGBA as it is; the bytes are copied, so the
  // window never points into the caller's image.
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  util::GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                         static_cast<int>(icon.width),
                                                         static_cast<int>(icon.height),
                                                         static_cast<int>(icon.width * 4)));
  g_bytes_unref(bytes);
  gtk_window_set_icon(window_.get(), pixbuf.get());
}

void WebWindow::build(const std::string& url) {
  // A panel is an override-redirect popup: the window manager never gives it
  // the keyboard focus, so a paste can never land in it.
  auto* widget = gtk_window_new(config_.panel ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
  window_ = util::ref_object(GTK_WINDOW(widget));
  apply_window_hints();

  content_manager_.reset(webkit_user_content_manager_new());
  auto* script = webkit_user_script_new(setup_.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeAllowList,
                                        nullptr);
  webkit_user_content_manager_add_script(content_manager_.get(), script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_.get(),
                                                                         kMessageHandler, nullptr);
  g_signal_connect(content_manager_.get(), "script-message-with-reply-received::tlv",
                   G_CALLBACK(&WebWindow::on_script_message), this);

  // A related view takes its web context from the view it is related to.
  auto* view = setup_.related_view
                   ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", setup_.related_view,
                                             "user-content-manager", content_manager_.get(), nullptr))
                   : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup_.context,
                                             "user-content-manager", content_manager_.get(), nullptr));
  gtk_container_add(GTK_CONTAINER(widget), view);
  view_ = util::ref_object(WEBKIT_WEB_VIEW(view));
  open_no_speculative_connections(view_.get());
  if (!config_.resizable) {
    gtk_widget_set_size_request(view, to_int(config_.size.width), to_int(config_.size.height));
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(&WebWindow::on_create), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&WebWindow::on_load_changed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&WebWindow::on_web_process_terminated), this);
  page_ = setup_.kept_replies->open_page();
  if (config_.panel) g_signal_connect(view, "button-press-event", G_CALLBACK(&WebWindow::on_panel_click), this);
  g_signal_connect(widget, "destroy", G_CALLBACK(&WebWindow::on_destroy), this);
  if (config_.transparent) make_transparent();

  webkit_web_view_load_uri(view_.get(), url.c_str());
  gtk_widget_show(view);
  if (config_.visible) {
    gtk_widget_show(widget);
    if (config_.focused && config_.focusable && !config_.panel) gtk_window_present(window_.get());
  }
}

void WebWindow::apply_window_hints() {
  auto* window = window_.get();
  gtk_window_set_title(window, config_.title.c_str());
  gtk_window_set_default_size(window, to_int(config_.size.width), to_int(config_.size.height));
  if (config_.min_size) {
    GdkGeometry geometry{};
    geometry.min_width = to_int(config_.min_size->width);
    geometry.min_height = to_int(config_.min_size->height);
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (config_.position) {
    gtk_window_move(window, to_int(config_.position->x), to_int(config_.position->y));
  } else if (config_.centered) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_resizable(window, config_.resizable);
  gtk_window_set_deletable(window, config_.closable);
  gtk_window_set_decorated(window, config_.decorations && !config_.panel);
  gtk_window_set_keep_above(window, config_.always_on_top || config_.panel);
  gtk_window_set_skip_taskbar_hint(window, config_.skip_taskbar || config_.panel);
  gtk_window_set_accept_focus(window, config_.focusable && !config_.panel);
  if (config_.panel) {
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_NOTIFICATION);
    gtk_window_stick(window);
  }
}

// Needs an RGBA visual (a 24-bit screen) and, to look see-through, a
// compositing window manager; without one the panel paints opaque.
void WebWindow::make_transparent() {
  auto* widget = GTK_WIDGET(window_.get());
  if (auto* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
    gtk_widget_set_visual(widget, visual);
  }
  gtk_widget_set_app_paintable(widget, TRUE);
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view_.get(), &clear);
}

void WebWindow::act(WindowAction action) {
  auto* window = window_.get();
  switch (action) {
    case WindowAction::Show:
      gtk_widget_show(GTK_WIDGET(window));
      break;
    case WindowAction::Hide:
      focus_on_click_ = false;
      panel_focus_.give_back(gtk_widget_get_window(GTK_WIDGET(window)));
      gtk_widget_hide(GTK_WIDGET(window));
      break;
    case WindowAction::Minimize:
      gtk_window_iconify(window);
      break;
    case WindowAction::Unminimize:
      gtk_window_deiconify(window);
      break;
    case WindowAction::SetFocus:
      // A panel is never activated.
      if (config_.focusable && !config_.panel) gtk_window_present(window);
      break;
    case WindowAction::TakeFocusOnClick:
      focus_on_click_ = config_.panel;
      break;
    case WindowAction::ReturnFocus:
      panel_focus_.give_back(gtk_widget_get_window(GTK_WIDGET(window)));
      break;
    case WindowAction::RefuseFocus:
      focus_on_click_ = false;
      panel_focus_.give_back(gtk_widget_get_window(GTK_WIDGET(window)));
      break;
    case WindowAction::Close:
      gtk_widget_destroy(GTK_WIDGET(window));  // may delete this
      break;
  }
}

WindowState WebWindow::state() const {
  auto* window = window_.get();
  auto* widget = GTK_WIDGET(window);
  WindowState state;
  state.visible = gtk_widget_get_visible(widget);
  auto* gdk_window = gtk_widget_get_window(widget);
  state.minimized = gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED);
  state.maximized = gtk_window_is_maximized(window);
  state.focused = !config_.panel && gtk_window_is_active(window);
  int scale = gtk_widget_get_scale_factor(widget);
  state.scale_factor = scale;
  if (gdk_window && state.visible) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    state.outer_position = {frame.x * scale, frame.y * scale};
    state.outer_size = {to_size(frame.width, scale), to_size(frame.height, scale)};
  } else {
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(window, &x, &y);
    gtk_window_get_size(window, &width, &height);
    state.outer_position = {x * scale, y * scale};
    state.outer_size = {to_size(width, scale), to_size(height, scale)};
  }
  return state;
}

void WebWindow::move(LogicalPosition position) {
  gtk_window_move(window_.get(), to_int(position.x), to_int(position.y));
}

void WebWindow::resize(LogicalSize size) {
  int width = std::max(1, to_int(size.width));
  int height = std::max(1, to_int(size.height));
  if (!config_.resizable) gtk_widget_set_size_request(GTK_WIDGET(view_.get()), width, height);
  gtk_window_resize(window_.get(), width, height);
}

void WebWindow::evaluate(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->destroyed_ = true;
  self->page_left();
  (void)util::guarded("window destroyed", [self] {
    // Copies: the callback may delete `self`.
    auto on_destroyed = self->setup_.on_destroyed;
    auto label = self->config_.label;
    if (on_destroyed) on_destroyed(label);
  });
}

// A new page load: the answers the old page did not fetch go with it.
void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_STARTED) return;
  auto* self = static_cast<WebWindow*>(data);
  self->setup_.kept_replies->close_page(self->page_);
  self->page_ = self->setup_.kept_replies->open_page();
  if (std::exchange(self->page_started_, true)) self->page_left();
}

void WebWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<WebWindow*>(data)->page_left();
}

void WebWindow::page_left() {
  if (!setup_.on_page_left) return;
  (void)util::guarded("page left", [this] { setup_.on_page_left(config_.label); });
}

// WebKit does not say which frame sent a message: sub-frames see the handler
// too. Only the top frame gets the bridge script and its key, and the
// navigation lock keeps every frame on our origin, so a message carrying the
// key comes from the top frame of our page; the web view's address is the
// sender's, and the request is marked as from the top frame.
gboolean WebWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer data) {
  // The request itself is guarded where it is answered; this guards the
  // hand-over from WebKit's C frames.
  (void)util::guarded("page bridge", [&] { static_cast<WebWindow*>(data)->receive_message(value, reply); });
  return TRUE;
}

void WebWindow::receive_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto* context = jsc_value_get_context(value);
  std::string text;
  if (jsc_value_is_string(value)) {
    util::GCharPtr raw(jsc_value_to_string(value));
    if (raw) text = raw.get();
  }
  auto message = parse_bridge_message(text);
  if (!message) {
    answer_script_message(reply, context, false, message.error());
    return;
  }
  const char* uri = webkit_web_view_get_uri(view_.get());
  PageRequest request;
  request.window_label = config_.label;
  request.page_uri = uri ? uri : "";
  request.top_frame = true;
  request.key = std::move(message.value().key);
  request.cmd = std::move(message.value().cmd);
  request.payload = std::move(message.value().payload);
  auto page_reply = make_page_reply(reply, context, setup_.main_queue, setup_.kept_replies, page_);
  if (setup_.on_request) {
    setup_.on_request(std::move(request), std::move(page_reply));
  } else {
    page_reply(false, std::string(kLoopNotRunningText));
  }
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer) {
  auto decided = util::guarded("navigation policy", [&] { return decide_policy(decision, type); });
  if (decided) return decided.value();
  webkit_policy_decision_ignore(decision);  // what could not be checked is refused
  return TRUE;
}

gboolean WebWindow::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  switch (decide_navigation(uri ? uri : "", new_window, webkit_navigation_action_is_user_gesture(action))) {
    case NavigationVerdict::Allow:
      webkit_policy_decision_use(decision);
      return TRUE;
    case NavigationVerdict::OpenExternally:
      // A failure leaves the page where it is; there is nobody to tell.
      (void)open_with_desktop(uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case NavigationVerdict::Refuse:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
  return FALSE;
}

// Runs before the view's own handler, which still gets the click.
gboolean WebWindow::on_panel_click(GtkWidget* view, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (!self->focus_on_click_) return FALSE;
  self->panel_focus_.take(gtk_widget_get_window(GTK_WIDGET(self->window_.get())), event->time);
  gtk_widget_grab_focus(view);
  return FALSE;
}

GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // pages never open windows
}

}  // namespace talvero::framework::gtk
