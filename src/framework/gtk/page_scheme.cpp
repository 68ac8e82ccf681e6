#include "framework/gtk/page_scheme.h"

#include <memory>
#include <string>

#include "framework/backend.h"
#include "framework/page_bridge.h"
#include "framework/services/asset_table.h"
#include "util/glib_owners.h"
#include "util/guard.h"

namespace talvero::framework::gtk {

namespace {

constexpr const char* kScheme = "talvero";

// What the scheme handler is given: both outlive the web context.
struct Served {
  const AssetTable* assets;
  std::string policy;
  std::shared_ptr<KeptReplies> kept_replies;
};

// Bytes that own `text` without copying it.
GBytes* bytes_owning(std::string text) {
  auto owned = std::make_unique<std::string>(std::move(text));
  const std::string& view = *owned;
  auto release = [](gpointer data) { std::unique_ptr<std::string>(static_cast<std::string*>(data)); };
  return g_bytes_new_with_free_func(view.data(), view.size(), release, owned.release());
}

void finish(WebKitURISchemeRequest* request, AssetResponse response, const std::string& policy = {}) {
  const auto size = static_cast<gint64>(response.body.size());
  GBytes* bytes = bytes_owning(std::move(response.body));
  util::GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  util::GObjectPtr<WebKitURISchemeResponse> answer(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  if (!response.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(answer.get(), response.content_type.c_str());
  }
  if (!policy.empty() && response.content_type.starts_with("text/html")) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
  }
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

void serve_page(WebKitURISchemeRequest* request, const Served& served) {
  const AssetTable* assets = served.assets;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // Only our one host serves pages.
  if (!assets || !uri || !is_local_page(uri)) {
    finish(request, AssetResponse{404, {}, {}});
    return;
  }
  std::string_view wanted = path ? path : "/";
  if (wanted.starts_with(kKeptReplyPath)) {
    auto envelope = served.kept_replies->take(wanted.substr(kKeptReplyPath.size()));
    finish(request, envelope ? AssetResponse{200, "application/json", std::move(*envelope)}
                             : AssetResponse{404, {}, {}});
    return;
  }
  finish(request, serve_asset(*assets, wanted), served.policy);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto served = util::guarded("page scheme", [&] { serve_page(request, *static_cast<const Served*>(data)); });
  if (served) return;
  // The page is told the request failed instead of waiting for it for ever.
  util::GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, served.error().c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const AssetTable* assets,
                          const std::string& content_security_policy, std::shared_ptr<KeptReplies> kept_replies) {
  // Owned by the context from here on; released with it.
  auto served = std::make_unique<Served>(Served{assets, content_security_policy, std::move(kept_replies)});
  webkit_web_context_register_uri_scheme(context, kScheme, &serve, served.release(),
                                         [](gpointer data) { std::unique_ptr<Served>(static_cast<Served*>(data)); });
  auto* security = webkit_web_context_get_security_manager(context);
  // Secure: a page of an unknown scheme is no secure context, and the pages
  // need one for `navigator.mediaDevices` (the web view's microphone list and
  // its device-change events). CORS-enabled: the built pages load their entry
  // script as a `crossorigin` module, their stylesheet `crossorigin`, later
  // pages with `import()`, and their sounds and large bridge answers with
  // `fetch`: CORS-mode requests that WebKitGTK releases do not all allow on a
  // scheme not registered so.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace talvero::framework::gtk
