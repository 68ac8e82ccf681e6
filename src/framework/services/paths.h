#pragma once
// The per-user folders of the XDG base-directory layout. Nothing here creates
// a folder; the answers follow the environment at the time of the call.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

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

// $XDG_CONFIG_HOME, else ~/.config (same rules).
util::Result<std::filesystem::path> config_home();

// The application's data folder: <data home>/<identifier>.
util::Result<std::filesystem::path> app_data_dir(std::string_view identifier);

}  // namespace talvero::framework
