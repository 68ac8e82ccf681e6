#pragma once
// A temporary folder that stands in for the user's home for the life of a test
// binary: HOME and the XDG folders point into it.

#include <filesystem>

namespace talvero::testing {

// The temporary home of this test process (created by the test main).
const std::filesystem::path& temp_home();

// A fresh, empty folder below the temporary home.
std::filesystem::path make_temp_dir(const char* prefix = "dir");

}  // namespace talvero::testing
