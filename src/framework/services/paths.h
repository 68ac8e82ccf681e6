#pragma once
// The per-user folders of the XDG base-directory layout. Nothing here creates
// a folder; the answers follow the environment at the time of the call.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace talvero::framework {

inline constexpr std::string_view kUnknownPathText = "unknown path";

// The user's home: $HOME, else the password database entry. Fails with
// "unknown path" only when neither is known.
util::Result<std::filesystem::path> home_dir();

// The same for another user id (the password entry looked up is that user's).
util::Result<std::filesystem::path> home_dir(uid_t user);

// $XDG_DATA_HOME, else ~/.local/share. A relative or empty value is ignored,
// as the XDG layout asks.
util::Result<std::filesystem::path> data_home();

// The data folders in precedence order: the data home (when known), then each
// absolute folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
std::vector<std::filesystem::path> data_dirs();

// $XDG_CONFIG_HOME, else ~/.config (same rules).
util::Result<std::filesystem::path> config_home();

// $XDG_RUNTIME_DIR when it is an absolute path to a folder of this user's
// own with mode 0700, as the base-directory rules ask; none otherwise (unset,
// relative, missing, open to others, or another user's, as it is when the
// variable was inherited across a change of user). Whatever keeps files there
// uses this one check and its own fallback when it fails.
std::optional<std::filesystem::path> runtime_dir();

// The application's data folder: <data home>/<identifier>.
util::Result<std::filesystem::path> app_data_dir(std::string_view identifier);

}  // namespace talvero::framework
