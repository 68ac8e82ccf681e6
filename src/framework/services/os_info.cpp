/*
 * Collects the facts about the operating system that are handed on as JSON. read_os_info fills an
 * OsInfo from uname, the os-release files and the locale variables, and os_info_json turns that
 * struct into the object. The parsing helpers work on text alone and answer an empty string for
 * "not found", which the reader takes as the cue to try its next source.
 */
#include "framework/services/os_info.h"

#include <cstdlib>
#include <sys/utsname.h>

#include "util/file_io.h"

namespace talvero::framework {

namespace {

// The locale that messages are shown in: LC_ALL, then LC_MESSAGES, then LANG.
std::string messages_locale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, so LC_ALL="" still lets LANG decide.
    if (value && *value) return value;
  }
  return {};
}

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string locale_tag(std::string_view posix_locale) {
  // Without a "." or "@" the search gives npos and substr keeps the whole name. "C.UTF-8" is cut
  // to "C" here, so the next check treats it as no locale.
  std::string_view name = posix_locale.substr(0, posix_locale.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return {};
  std::string tag(name);
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

std::string os_release_version(std::string_view text) {
  constexpr std::string_view key = "VERSION_ID=";
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = trim_spaces(text.substr(0, end));
    // The last line may lack a newline. npos + 1 would wrap to 0 and hand back the same text for
    // ever, so that case ends the loop explicitly.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.starts_with(key)) continue;
    std::string_view value = line.substr(key.size());
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return {};
}

OsInfo read_os_info() {
  OsInfo info;
  utsname names{};
  bool have_uname = ::uname(&names) == 0;
  if (have_uname) info.arch = names.machine;

  // The second file is read only when the first is unreadable or yields no version.
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    auto text = util::read_file(file);
    if (!text) continue;
    info.version = os_release_version(text.value());
    if (!info.version.empty()) break;
  }
  if (info.version.empty() && have_uname) info.version = names.release;

  info.locale = locale_tag(messages_locale());
  return info;
}

util::Json os_info_json(const OsInfo& info) {
  util::Json json = util::Json::object();
  json["platform"] = info.platform;
  json["family"] = info.family;
  json["arch"] = info.arch;
  json["type"] = info.type;
  json["version"] = info.version;
  json["eol"] = info.eol;
  json["exe_extension"] = info.exe_extension;
  json["locale"] = info.locale.empty() ? util::Json(nullptr) : util::Json(info.locale);
  return json;
}

}  // namespace talvero::framework
