#pragma once
// What the pages are told about the operating system at load.

#include <string>
#include <string_view>

#include "util/json.h"

namespace talvero::framework {

struct OsInfo {
  std::string platform = "linux";
  std::string family = "unix";
  std::string arch;  // the machine name, e.g. "x86_64"
  std::string type = "linux";
  std::string version;  // VERSION_ID of /etc/os-release, else the kernel release
  std::string eol = "\n";
  std::string exe_extension;  // empty on Linux
  std::string locale;         // a BCP-47-like tag ("en-US"); empty when unknown
};

OsInfo read_os_info();

// {"arch","eol","exe_extension","family","locale","platform","type","version"};
// an unknown locale is null.
util::Json os_info_json(const OsInfo& info);

// "en_US.UTF-8@euro" -> "en-US"; "C", "POSIX" and empty -> "".
std::string locale_tag(std::string_view posix_locale);

// The VERSION_ID value of an os-release text ("12"), without its quotes;
// empty when there is none.
std::string os_release_version(std::string_view os_release_text);

}  // namespace talvero::framework
