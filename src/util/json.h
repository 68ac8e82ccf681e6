#pragma once
// JSON values and their text forms. `Json` keeps object members in ascending
// byte order of their keys and keeps the three number kinds (u64, i64, f64).
// Every JSON text the application writes goes through the writers below, so
// numbers and escapes look the same everywhere (answers, events, request
// bodies, the store file).

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace talvero::util {

using Json = nlohmann::json;

// Shortest round-trip form: plain decimal with at least one fractional digit
// for 1e-5 <= |x| < 1e16 (250.0, 0.5), otherwise d[.ddd]e±N (1e+16, 1.5e-7);
// non-finite values as "null".
std::string format_json_float(double value);
void append_json_float(std::string& out, double value);

// A JSON string literal: \" \\ \b \f \n \r \t, other controls as \u00xx
// (lower-case hex), everything else as its UTF-8 bytes, '/' unescaped.
std::string quote_json_string(std::string_view text);

// Compact text: no spaces, members sorted by key bytes.
std::string to_json_text(const Json& value);
void append_json_text(std::string& out, const Json& value);

// The store layout: two spaces per level, one member or element per line,
// "{}" and "[]" for empty containers, no trailing line break. `level` is the
// nesting level the value starts at (its closing bracket is indented by it).
std::string to_pretty_json_text(const Json& value, int level = 0);
void append_pretty_json_text(std::string& out, const Json& value, int level);

// The deepest nesting of arrays and objects read from any JSON text, and the
// deepest the store file may hold: copying and writing a value recurse once
// per level, so a hand-made text nested thousands deep must never get in.
inline constexpr int kMaxJsonNesting = 128;
inline constexpr std::string_view kTooDeepText = "nesting deeper than 128 levels";

// Strict reading of one JSON text; only whitespace (space, tab, line feed,
// carriage return) may stand around it, so a byte-order mark or a NUL byte is
// refused, and so is nesting deeper than kMaxJsonNesting. The error is the
// reader's message followed by " at line L column C" where the position is
// known.
Result<Json> parse_json(std::string_view text);

// The same, calling `on_top_level_key` with each key of a top-level object in
// text order (the value itself keeps only the last of duplicate keys).
Result<Json> parse_json(std::string_view text, const std::function<void(const std::string&)>& on_top_level_key);

// The JSON library's event interface (one call per value, key and bracket).
using JsonEvents = nlohmann::json_sax<Json>;

// The same strict reading, handing the text's events to `events` instead of
// building a value, with the same checks and error texts as `parse_json`.
// `events` must answer true to go on; its `parse_error` is not called.
Status parse_json_events(std::string_view text, JsonEvents& events);

// True when `value` has at most `levels` levels of arrays and objects (a
// scalar has none). Looks no deeper than that, so any value is safe to test.
bool nesting_within(const Json& value, int levels);

}  // namespace talvero::util
