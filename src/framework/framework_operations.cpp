/*
 * Answers a page's operation, given as a text such as "window|title", with JSON or an error text.
 * The part before the bar picks a handler, the part after it picks the work, and a Call carries
 * the application core, the caller's window and the arguments to nearly all of them. Handlers
 * check the arguments they need before they act, and pass on errors from the backend and the
 * services unchanged. Live window state comes from the backend, creation settings and listener ids
 * from the core; what is kept between calls here is only constant lookup tables.
 */
#include "framework/framework_operations.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "framework/detail/app_core.h"
#include "framework/event_names.h"
#include "framework/opener.h"
#include "framework/services/os_info.h"
#include "framework/services/paths.h"
#include "framework/services/url_policy.h"
#include "util/file_io.h"

namespace talvero::framework {

namespace {

using util::Json;
using Answer = util::Result<Json>;
namespace fs = std::filesystem;

constexpr std::string_view kFrameworkVersion = "1.0.0";

// One request as the handlers see it. It holds references and views, not copies, so it must not
// outlive the arguments of run_framework_operation, which builds it on its stack. Its readers cope
// with arguments of any JSON type, including ones that are no object at all.
struct Call {
  detail::AppCore& core;
  std::string_view operation;
  std::string_view window_label;
  const Json& args;

  // A required text. The tests run in this order because a key can only be looked up in an object,
  // and the const lookup needs the key to be there. The error names the full operation, so the
  // page can tell which call was wrong.
  util::Result<std::string> text(const char* key) const {
    if (!args.is_object() || !args.contains(key) || !args[key].is_string()) {
      return util::fail("invalid args for " + std::string(operation) + ": `" + key +
                        "` must be a text");
    }
    return args[key].get<std::string>();
  }

  // A value of the wrong type counts as absent and gives no error: with {"label": 5} a window
  // operation acts on the caller's own window.
  std::optional<std::string> optional_text(const char* key) const {
    if (!args.is_object() || !args.contains(key) || !args[key].is_string()) return std::nullopt;
    return args[key].get<std::string>();
  }

  // A screen coordinate from the page: a finite number within the range of
  // physical positions (32 bits), so the conversion to an integer is defined.
  util::Result<std::int64_t> coordinate(const char* key) const {
    // A missing key arrives as null, which is no number, so it ends in the same error as a text or
    // a value out of range.
    Json value = member(key);
    if (value.is_number()) {
      double number = value.get<double>();
      if (std::isfinite(number) && number >= std::numeric_limits<std::int32_t>::min() &&
          number <= std::numeric_limits<std::int32_t>::max()) {
        // The cast cuts off the fraction towards zero: 10.9 becomes 10 and -0.5 becomes 0.
        return static_cast<std::int64_t>(number);
      }
    }
    return util::fail("invalid args for " + std::string(operation) + ": `" + key +
                      "` must be a finite number within the screen's coordinate range");
  }

  // Gives a copy of the value, with null for a missing key, so callers can't tell a missing member
  // from an explicit null.
  Json member(const char* key) const {
    if (!args.is_object() || !args.contains(key)) return nullptr;
    return args[key];
  }

  // The window the operation is about: "label" of the arguments, else the caller's.
  std::string target_window() const {
    return optional_text("label").value_or(std::string(window_label));
  }
};

Json position_json(PhysicalPosition p) { return {{"x", p.x}, {"y", p.y}}; }
Json size_json(PhysicalSize s) { return {{"height", s.height}, {"width", s.width}}; }

Json monitor_json(const Monitor& m) {
  return {{"name", m.name},
          {"position", position_json(m.position)},
          {"scaleFactor", m.scale_factor},
          {"size", size_json(m.size)}};
}

// The left and top edges belong to the monitor, the right and bottom ones do not: at x 0 with
// width 1920 it holds 0 to 1919, and 1920 falls to a neighbour. The sums are made in 64 bits,
// since adding a signed 32-bit position to an unsigned 32-bit width would wrap for negative
// positions.
bool contains(const Monitor& m, std::int64_t x, std::int64_t y) {
  return x >= m.position.x && y >= m.position.y &&
         x < std::int64_t{m.position.x} + std::int64_t{m.size.width} &&
         y < std::int64_t{m.position.y} + std::int64_t{m.size.height};
}

// The first match in the backend's order wins when monitors overlap, as mirrored ones do. A point
// on no monitor gives null, not an error.
Json monitor_at(const std::vector<Monitor>& monitors, std::int64_t x, std::int64_t y) {
  for (const auto& m : monitors) {
    if (contains(m, x, y)) return monitor_json(m);
  }
  return nullptr;
}

// ---- events

Answer event_listen(const Call& call) {
  auto event = call.text("event");
  if (!event) return util::fail(event.error());
  if (!is_valid_event_name(event.value())) return util::fail(std::string(kInvalidEventNameText));
  // The target is checked for its type but not used further; null and missing both pass.
  Json target = call.member("target");
  if (!target.is_null() && !target.is_string()) {
    return util::fail("invalid args for event|listen: `target` must be a text");
  }
  // Only a fresh number is handed out. This function stores neither event nor target, and
  // event_unlisten accordingly checks the name and has nothing to undo.
  return Json(call.core.next_listener_id());
}

Answer event_unlisten(const Call& call) {
  auto event = call.text("event");
  if (!event) return util::fail(event.error());
  if (!is_valid_event_name(event.value())) return util::fail(std::string(kInvalidEventNameText));
  return Json(nullptr);
}

// Serves both emit and emit_to. With `to_one` the "target" text is required; without it the target
// stays empty, which means all windows, even if the arguments carry one. A missing payload is sent
// as null.
Answer event_emit(const Call& call, bool to_one) {
  auto event = call.text("event");
  if (!event) return util::fail(event.error());
  std::optional<std::string> target;
  if (to_one) {
    auto label = call.text("target");
    if (!label) return util::fail(label.error());
    target = label.value();
  }
  auto sent = call.core.emit(target, event.value(), call.member("payload"));
  if (!sent) return util::fail(sent.error());
  return Json(nullptr);
}

// ---- windows and web views

Answer window_state_answer(const Call& call, const std::function<Json(const WindowState&)>& pick) {
  auto state = call.core.backend().window_state(call.target_window());
  if (!state) return util::fail(state.error());
  return pick(state.value());
}

// Needs both a recorded configuration and a live window: a record alone is answered with the
// not-found text, so `pick` never runs for a window the backend does not have.
Answer window_config_answer(const Call& call, const std::function<Json(const WindowConfig&)>& pick) {
  auto label = call.target_window();
  auto config = call.core.created_window_config(label);
  if (!config || !call.core.backend().has_window(label)) return util::fail(window_not_found(label));
  return pick(*config);
}

// `name` is passed apart from the call because webview_operation borrows these getters under other
// names. The call keeps the operation the page asked for, so argument errors still quote that one.
Answer window_operation(const Call& call, std::string_view name) {
  auto& backend = call.core.backend();
  if (name == "available_monitors") {
    Json list = Json::array();
    for (const auto& m : backend.monitors()) list.push_back(monitor_json(m));
    return list;
  }
  if (name == "primary_monitor") {
    auto monitors = backend.monitors();
    // The first monitor in the backend's list is taken as the primary one.
    return monitors.empty() ? Json(nullptr) : monitor_json(monitors.front());
  }
  if (name == "current_monitor") {
    auto state = backend.window_state(call.target_window());
    if (!state) return util::fail(state.error());
    auto p = state.value().outer_position;
    // The window's top left corner alone decides. With a single monitor starting at x 0, a window
    // at x -10 is on no monitor and the answer is null.
    return monitor_at(backend.monitors(), p.x, p.y);
  }
  if (name == "monitor_from_point") {
    auto x = call.coordinate("x");
    if (!x) return util::fail(x.error());
    auto y = call.coordinate("y");
    if (!y) return util::fail(y.error());
    return monitor_at(backend.monitors(), x.value(), y.value());
  }
  if (name == "cursor_position") {
    auto p = backend.cursor_position();
    if (!p) return util::fail(p.error());
    return position_json(p.value());
  }
  if (name == "get_all_windows") return Json(backend.window_labels());
  // Getters of the live window state. GTK reports the frame and the content
  // as one here: the inner values are the outer ones.
  using Pick = Json (*)(const WindowState&);
  // The keys are views of string literals, which live as long as the program, so the table can be
  // static. The lambdas must capture nothing, or they would not convert to the plain function
  // pointer in Pick.
  static const std::map<std::string_view, Pick> kStateGetters = {
      {"inner_position", [](const WindowState& s) { return position_json(s.outer_position); }},
      {"outer_position", [](const WindowState& s) { return position_json(s.outer_position); }},
      {"inner_size", [](const WindowState& s) { return size_json(s.outer_size); }},
      {"outer_size", [](const WindowState& s) { return size_json(s.outer_size); }},
      {"is_focused", [](const WindowState& s) { return Json(s.focused); }},
      {"is_minimized", [](const WindowState& s) { return Json(s.minimized); }},
      {"is_maximized", [](const WindowState& s) { return Json(s.maximized); }},
      {"is_visible", [](const WindowState& s) { return Json(s.visible); }},
      {"scale_factor", [](const WindowState& s) { return Json(s.scale_factor); }},
      {"is_fullscreen", [](const WindowState&) { return Json(false); }},
      {"is_enabled", [](const WindowState&) { return Json(true); }},
  };
  if (auto getter = kStateGetters.find(name); getter != kStateGetters.end()) {
    return window_state_answer(call, getter->second);
  }
  // Getters of what the window was made with.
  using Flag = bool WindowConfig::*;
  static const std::map<std::string_view, Flag> kFlags = {
      {"is_always_on_top", &WindowConfig::always_on_top},
      {"is_closable", &WindowConfig::closable},
      {"is_decorated", &WindowConfig::decorations},
      {"is_maximizable", &WindowConfig::maximizable},
      {"is_minimizable", &WindowConfig::minimizable},
      {"is_resizable", &WindowConfig::resizable},
  };
  if (auto flag = kFlags.find(name); flag != kFlags.end()) {
    // The member pointer is captured by value, so one lambda reads whichever flag the table gave.
    return window_config_answer(
        call, [member = flag->second](const WindowConfig& c) { return Json(c.*member); });
  }
  if (name == "title") {
    return window_config_answer(call, [](const WindowConfig& c) { return Json(c.title); });
  }
  return util::fail(std::string(kNotSupportedText));  // theme, the maximise toggle
}

Answer webview_operation(const Call& call, std::string_view name) {
  if (name == "get_all_webviews") {
    Json list = Json::array();
    for (const auto& label : call.core.backend().window_labels()) {
      // Each window is reported as holding one web view that shares its label.
      list.push_back({{"label", label}, {"windowLabel", label}});
    }
    return list;
  }
  if (name == "webview_position") return window_operation(call, "inner_position");
  if (name == "webview_size") return window_operation(call, "inner_size");
  return util::fail(std::string(kNotSupportedText));  // the developer tools
}

// ---- paths (computed only; nothing on disk is touched)

// The non-throwing forms of std::filesystem only: a page's request must
// answer an error text, never end the process.
util::Result<fs::path> temp_directory() {
  std::error_code error;
  auto path = fs::temp_directory_path(error);
  if (error) return util::fail("no temporary folder: " + util::os_error_text(error.value()));
  return path;
}

// Maps the directory names a page may use to folders. Those starting with App belong to this
// application and end in its identifier, or come from app_data_dir, which is given it; the rest
// are shared by the user's programs.
util::Result<fs::path> base_directory(const Call& call, std::string_view name) {
  const auto& id = call.core.context().identity.identifier;
  // The variable counts only when it is set, not empty and absolute. With XDG_CACHE_HOME set to
  // "cache" the result is .cache below the home folder, and only then can a missing home folder
  // make this fail.
  auto below_home = [](const char* variable, const char* fallback) -> util::Result<fs::path> {
    const char* value = std::getenv(variable);
    if (value && *value && fs::path(value).is_absolute()) return fs::path(value);
    auto home = home_dir();
    if (!home) return home;
    return home.value() / fallback;
  };
  if (name == "Home") return home_dir();
  if (name == "Temp") return temp_directory();
  if (name == "Data" || name == "LocalData") return data_home();
  if (name == "Config") return config_home();
  if (name == "Cache") return below_home("XDG_CACHE_HOME", ".cache");
  if (name == "AppData" || name == "AppLocalData") return app_data_dir(id);
  if (name == "AppConfig") {
    auto base = config_home();
    if (!base) return base;
    return base.value() / id;
  }
  if (name == "AppCache") {
    auto base = below_home("XDG_CACHE_HOME", ".cache");
    if (!base) return base;
    return base.value() / id;
  }
  return util::fail("unknown base directory `" + std::string(name) + "`");
}

util::Result<std::vector<std::string>> text_list(const Call& call, const char* key) {
  Json list = call.member(key);
  std::vector<std::string> out;
  if (list.is_array()) {
    for (const auto& item : list) {
      // Stopping at the first item that is no text leaves `out` shorter than the list, which the
      // size check below turns into an error: ["a", 3, "b"] gives 1 against 3. An empty list
      // passes with 0 against 0.
      if (!item.is_string()) break;
      out.push_back(item.get<std::string>());
    }
    if (out.size() == list.size()) return out;
  }
  // Drops the five characters of "path|", so this helper may serve operations of the path module
  // only.
  return util::fail("invalid args for path|" + std::string(call.operation.substr(5)) + ": `" + key +
                    "` must be a list of texts");
}

Answer path_operation(const Call& call, std::string_view name) {
  if (name == "resolve_directory") {
    auto directory = call.text("directory");
    if (!directory) return util::fail(directory.error());
    auto base = base_directory(call, directory.value());
    if (!base) return util::fail(base.error());
    fs::path result = base.value();
    if (auto path = call.optional_text("path")) result /= *path;
    // Normalising works on the text alone: "a/../b" becomes "b" even where "a" is a symbolic link.
    return Json(result.lexically_normal().string());
  }
  if (name == "resolve" || name == "join") {
    auto parts = text_list(call, "paths");
    if (!parts) return util::fail(parts.error());
    fs::path result;
    // An absolute part replaces everything before it: "a", "/b", "c" gives "/b/c".
    for (const auto& part : parts.value()) result /= part;
    // The working folder is asked for only when the parts leave a relative path, so an absolute
    // one resolves even if that folder is gone.
    if (name == "resolve" && !result.is_absolute()) {
      std::error_code error;
      auto cwd = fs::current_path(error);
      if (error) return util::fail("no current folder: " + util::os_error_text(error.value()));
      result = cwd / result;
    }
    return Json(result.lexically_normal().string());
  }
  // All operations from here on take a single "path", so a missing one is reported before the name
  // is looked at.
  auto path = call.text("path");
  if (!path) return util::fail(path.error());
  fs::path p(path.value());
  if (name == "normalize") return Json(p.lexically_normal().string());
  if (name == "dirname") return Json(p.parent_path().string());
  if (name == "extname") {
    auto ext = p.extension().string();
    // The extension comes with its dot, which is cut off: "a.tar.gz" gives "gz". A name such as
    // ".profile" has no extension and gives an empty text; the test keeps substr from being called
    // on it.
    return Json(ext.empty() ? ext : ext.substr(1));
  }
  if (name == "basename") {
    auto base = p.filename().string();
    // The ending is removed only when something remains: with ".txt", "a.txt" becomes "a" but
    // ".txt" stays whole.
    if (auto ext = call.optional_text("ext"); ext && base.size() > ext->size() && base.ends_with(*ext)) {
      base.resize(base.size() - ext->size());
    }
    return Json(base);
  }
  if (name == "is_absolute") return Json(p.is_absolute());
  return util::fail(std::string(kNotSupportedText));
}

// ---- opener, OS, application

Answer opener_operation(const Call& call, std::string_view name) {
  if (name == "open_url") {
    auto url = call.text("url");
    if (!url) return util::fail(url.error());
    // The policy check comes before the opener is reached, so a refused address never gets to it.
    if (!is_openable_url(url.value())) return util::fail("Not allowed to open url " + url.value());
    auto opened = call.core.opener().open_url(url.value());
    if (!opened) return util::fail(opened.error());
    return Json(nullptr);
  }
  auto path = call.text("path");
  if (!path) return util::fail(path.error());
  if (!fs::path(path.value()).is_absolute()) return util::fail("the path must be absolute");
  auto shown = call.core.opener().reveal_item_in_dir(path.value());
  if (!shown) return util::fail(shown.error());
  return Json(nullptr);
}

Answer os_operation(std::string_view name) {
  auto info = read_os_info();
  if (name == "platform") return Json(info.platform);
  if (name == "version") return Json(info.version);
  if (name == "os_type") return Json(info.type);
  if (name == "family") return Json(info.family);
  if (name == "arch") return Json(info.arch);
  if (name == "exe_extension") return Json(info.exe_extension);
  // An unknown locale is answered as null rather than as an empty text.
  if (name == "locale") return info.locale.empty() ? Json(nullptr) : Json(info.locale);
  return util::fail(std::string(kNotSupportedText));
}

Answer app_operation(const Call& call, std::string_view name) {
  const auto& identity = call.core.context().identity;
  if (name == "version") return Json(identity.version);
  if (name == "name") return Json(identity.product_name);
  if (name == "identifier") return Json(identity.identifier);
  if (name == "framework_version") return Json(kFrameworkVersion);
  if (name == "bundle_type") return Json(nullptr);  // not run from an installer bundle
  return util::fail(std::string(kNotSupportedText));
}

}  // namespace

util::Result<Json> run_framework_operation(detail::AppCore& core, std::string_view operation,
                                           std::string_view window_label, const Json& args) {
  // Only the first bar splits: "window|title" gives "window" and "title", and a later bar would
  // stay in the name. Both parts are views into `operation`.
  auto bar = operation.find('|');
  if (bar == std::string_view::npos) return util::fail(std::string(kNotSupportedText));
  auto module = operation.substr(0, bar);
  auto name = operation.substr(bar + 1);
  Call call{core, operation, window_label, args};

  // An event name matched by none of these falls through to the last return, since the module has
  // no handler of its own.
  if (module == "event") {
    if (name == "listen") return event_listen(call);
    if (name == "unlisten") return event_unlisten(call);
    if (name == "emit") return event_emit(call, false);
    if (name == "emit_to") return event_emit(call, true);
  }
  if (module == "window") return window_operation(call, name);
  if (module == "webview") return webview_operation(call, name);
  if (module == "path") return path_operation(call, name);
  if (module == "opener") return opener_operation(call, name);
  if (module == "os") return os_operation(name);
  if (module == "app") return app_operation(call, name);
  // images, menus, tray and resources have no page-side use here.
  return util::fail(std::string(kNotSupportedText));
}

}  // namespace talvero::framework
