#pragma once
// Unpacks a downloaded model archive (tar.gz) with the system `tar`.

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace talvero::speech {

// True when an archive member name stays inside the folder it is unpacked
// into: relative, and no ".." component.
bool member_stays_inside(std::string_view name);

// Lists the members first and refuses the archive when one would land
// outside `folder`; then unpacks it there (`tar -xzf <archive> -C <folder>`).
// Errors: "Failed to run tar: {}", "tar extraction failed: {}" (tar's error
// output), "Archive member leaves the extraction folder: {}".
util::Status unpack_archive(const std::filesystem::path& archive, const std::filesystem::path& folder);

}  // namespace talvero::speech
