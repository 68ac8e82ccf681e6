#pragma once
// One desktop window showing one of our pages: a GtkWindow holding a
// WebKitWebView, made from a WindowConfig. The view gets the bridge script at
// document start (top frame, our pages only), hands the page's script
// messages on as page requests, and keeps its page on our origin.

#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/backend.h"
#include "framework/gtk/kept_replies.h"
#include "framework/gtk/main_task_queue.h"
#include "framework/gtk/panel_focus.h"
#include "framework/rgba_image.h"
#include "util/glib_owners.h"
#include "util/result.h"

namespace talvero::framework::gtk {

struct WebWindowSetup {
  WebKitWebContext* context = nullptr;
  // Another window's view whose web process this one shares (none: the
  // context picks one). Only the process is shared: each view keeps its own
  // content manager, so a message is still told apart by the view it came
  // through.
  WebKitWebView* related_view = nullptr;
  std::string bridge_script;  // already filled in for this window
  std::weak_ptr<MainTaskQueue> main_queue;
  // Where large answers wait for their page to fetch them.
  std::shared_ptr<KeptReplies> kept_replies;
  // Called on the main thread for each request a page sends.
  std::function<void(PageRequest request, PageReply reply)> on_request;
  // Called when the window's page is gone: another page (the same one
  // reloaded too) starts loading in its place, its web process ended, or the
  // window is being destroyed.
  std::function<void(const std::string& label)> on_page_left;
  // Called once the window is gone; the owner may destroy this object there.
  std::function<void(const std::string& label)> on_destroyed;
};

class WebWindow {
 public:
  // Main thread only, like every member.
  static util::Result<std::unique_ptr<WebWindow>> create(const NewWindow& request,
                                                         WebWindowSetup setup);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const { return config_.label; }
  WebKitWebView* view() const { return view_.get(); }
  // Close destroys the window: `on_destroyed` runs (and may delete this)
  // before it returns.
  void act(WindowAction action);
  WindowState state() const;
  void move(LogicalPosition position);
  void resize(LogicalSize size);
  void evaluate(const std::string& script);

 private:
  WebWindow(const WindowConfig& config, WebWindowSetup setup);
  void build(const std::string& url);
  void set_icon(const RgbaImage& icon);
  void apply_window_hints();
  void make_transparent();

  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  void page_left();
  static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean on_panel_click(GtkWidget* view, GdkEventButton* event, gpointer self);
  // The bodies of the callbacks above, run inside their guards.
  void receive_message(JSCValue* value, WebKitScriptMessageReply* reply);
  static gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

  WindowConfig config_;
  WebWindowSetup setup_;
  util::GObjectPtr<GtkWindow> window_;
  util::GObjectPtr<WebKitUserContentManager> content_manager_;
  util::GObjectPtr<WebKitWebView> view_;
  bool destroyed_ = false;
  // The page now loaded, whose large answers wait in the kept replies.
  PageId page_ = 0;
  // A page started loading before: the next start replaces it.
  bool page_started_ = false;
  bool focus_on_click_ = false;  // a panel, between TakeFocusOnClick and RefuseFocus or Hide
  PanelFocus panel_focus_;
};

}  // namespace talvero::framework::gtk
