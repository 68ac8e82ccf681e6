// The floor of startup_bench: a bare WebKitGTK window, written for the bench
// and sharing no code with the application, that draws the main window's
// pages the shortest way. It serves the built front end (the build's
// frontend-dist, the files the application embeds) from the files under a
// scheme of its own, injects the page-side bridge script
// (frontend/bridge/bridge.js) and answers every call of the page at once on
// its main thread from the store file that the application would read: the
// settings, the history and the cached sign-in from config.json, a fixed
// answer for the rest (no microphone, no local model). The file is read for
// each call and let go with its answer: nothing of the store stays in this
// process at rest, the shortest road for its memory.
//
// When the page first asks for the settings it writes "content <ns>" (steady
// clock) to the descriptor FD, as the application's side does in the bench.
//
// Usage: startup_floor FD DIST_FOLDER BRIDGE_SCRIPT STORE_FILE

#include <unistd.h>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kScheme = "floor";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string replace_once(std::string text, const std::string& from, const std::string& to) {
  if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct Floor {
  int fd = -1;
  fs::path dist;
  fs::path store_file;
  bool reported = false;
  int next_listener = 1;
};

const char* content_type(const fs::path& file) {
  static const std::map<std::string, const char*> types{
      {".html", "text/html"},       {".js", "text/javascript"}, {".css", "text/css"},
      {".svg", "image/svg+xml"},    {".png", "image/png"},      {".woff2", "font/woff2"},
      {".wav", "audio/wav"},        {".json", "application/json"}};
  const auto found = types.find(file.extension().string());
  return found == types.end() ? "application/octet-stream" : found->second;
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* floor = static_cast<const Floor*>(data);
  const fs::path file = floor->dist / fs::path(webkit_uri_scheme_request_get_path(request)).relative_path();
  gchar* body = nullptr;
  gsize length = 0;
  std::error_code error;
  if (!fs::is_regular_file(file, error) || !g_file_get_contents(file.c_str(), &body, &length, nullptr)) {
    GError* missing = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not in the bundle");
    webkit_uri_scheme_request_finish_error(request, missing);
    g_error_free(missing);
    return;
  }
  // The stream frees the contents when WebKit is done with it.
  GInputStream* stream = g_memory_input_stream_new_from_data(body, static_cast<gssize>(length), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), content_type(file));
  g_object_unref(stream);
}

// The answer to one call of the page, from the store.
Json answer(Floor& floor, const std::string& command) {
  if (command == "plugin:event|listen") return floor.next_listener++;
  const Json store = Json::parse(read_file(floor.store_file), nullptr, false);
  if (!store.is_object()) return nullptr;
  if (command == "get_settings" || command == "update_settings") return store.value("settings", Json::object());
  if (command == "get_transcription_history") return store.value("transcriptionHistory", Json::array());
  if (command == "get_auth_state" || command.starts_with("refresh_auth_state")) {
    return store.value("cachedAuthState", Json::object());
  }
  if (command == "onboarding_get_state") {
    const Json auth = store.value("cachedAuthState", Json::object());
    return {{"completed", store.value("onboardingCompleted", false)},
            {"hasSignedInBefore", store.value("hasSignedInBefore", false)},
            {"platform", "linux"},
            {"authenticated", auth.value("authenticated", false)},
            {"offline", auth.value("offline", false)}};
  }
  if (command == "get_available_microphones") return Json::array();
  if (command == "get_microphone_status") {
    return {{"supported", true}, {"granted", true}, {"status", "granted"}, {"message", ""}};
  }
  if (command == "check_parakeet_model" || command == "check_canary_model") {
    return {{"downloaded", false}, {"modelPath", ""}};
  }
  if (command == "get_recording_state") return false;
  return nullptr;
}

void report_content(int fd) {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const std::string line =
      "content " + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) + "\n";
  (void)!write(fd, line.data(), line.size());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto& floor = *static_cast<Floor*>(data);
  char* raw = jsc_value_to_string(value);
  const Json message = Json::parse(raw ? raw : "", nullptr, false);
  g_free(raw);
  const std::string command = message.is_object() ? message.value("cmd", "") : "";
  if (command == "get_settings" && !floor.reported) {
    floor.reported = true;
    report_content(floor.fd);
  }
  const std::string envelope = Json{{"ok", true}, {"value", answer(floor, command)}}.dump();
  JSCValue* text = jsc_value_new_string(jsc_value_get_context(value), envelope.c_str());
  webkit_script_message_reply_return_value(reply, text);
  g_object_unref(text);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return 101;
  Floor floor{std::atoi(argv[1]), argv[2], argv[4]};
  if (!Json::parse(read_file(floor.store_file), nullptr, false).is_object()) return 101;

  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, kScheme, &serve, &floor, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  const Json os_info{{"platform", "linux"}, {"family", "unix"}, {"arch", "x86_64"}, {"type", "linux"},
                     {"version", "12"},     {"eol", "\n"},      {"exe_extension", ""}, {"locale", "en-US"}};
  std::string bridge = read_file(argv[3]);
  bridge = replace_once(bridge, "__TLV_INVOKE_KEY__", Json("floor-key").dump());
  bridge = replace_once(bridge, "__TLV_WINDOW_LABEL__", Json("main").dump());
  bridge = replace_once(bridge, "__TLV_OS_INFO__", os_info.dump());
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "tlv", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::tlv", G_CALLBACK(on_message), &floor);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Talvero");
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 780);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), (std::string(kScheme) + "://localhost/index.html").c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
