#pragma once
// The order in which files reach the disk, recorded at the system-call
// boundary: a test program that compiles disk_order.cpp in has its fsync,
// fdatasync and rename calls noted (and then made as usual). A replacement
// of a file survives a power failure only when the renamed file was synced
// in the state it was renamed in, and the folder was synced after the rename.

#include <filesystem>
#include <string>
#include <vector>

namespace talvero::testing {

// Forgets everything noted so far.
void clear_disk_order();

// How many renames over `target` were noted.
int replacements_of(const std::filesystem::path& target);

// One line for each rename over `target` that a power failure could undo or
// turn into a short file: the renamed file was not synced as it was, or the
// folder was not synced afterwards. Empty when every replacement was durable.
std::vector<std::string> unsafe_replacements(const std::filesystem::path& target);

}  // namespace talvero::testing
