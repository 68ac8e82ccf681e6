/*
 * Runs tar twice over the same archive, first to list the member names and then to extract them.
 * Each listed name is checked before the second run starts, so a refused name means that nothing
 * has been written to the folder. Both runs share one helper that turns a failed start or a
 * non-zero exit into an error text.
 */
#include "speech/archive_unpack.h"

#include "speech/model_files.h"
#include "speech/run_program.h"

namespace talvero::speech {

namespace {

// tar's error output as text; it is reported untrimmed.
std::string tar_failure(const ProgramOutput& output) {
  return "tar extraction failed: " + path_text(std::filesystem::path(output.standard_error));
}

util::Result<ProgramOutput> run_tar(const std::vector<std::string>& arguments) {
  auto output = run_program(arguments);
  if (!output.ok()) return util::fail("Failed to run tar: " + output.error());
  if (output.value().exit_status != 0) return util::fail(tar_failure(output.value()));
  return output;
}

}  // namespace

bool member_stays_inside(std::string_view name) {
  if (name.starts_with('/')) return false;
  while (!name.empty()) {
    // Whole components are compared, so "a/../b" is refused while "..a/b" passes. An empty
    // component, as in "a//b", passes too.
    auto slash = name.find('/');
    std::string_view component = name.substr(0, slash);
    if (component == "..") return false;
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  return true;
}

util::Status unpack_archive(const std::filesystem::path& archive, const std::filesystem::path& folder) {
  auto listing = run_tar({"tar", "-tzf", archive.string()});
  if (!listing.ok()) return util::fail(listing.error());
  std::string_view names = listing.value().standard_output;
  // Reads one name per line; a last line without a line break is still checked before the loop
  // ends.
  while (!names.empty()) {
    auto end = names.find('\n');
    std::string_view name = names.substr(0, end);
    if (!member_stays_inside(name)) {
      return util::fail("Archive member leaves the extraction folder: " + path_text(std::filesystem::path(name)));
    }
    if (end == std::string_view::npos) break;
    names.remove_prefix(end + 1);
  }
  auto extracted = run_tar({"tar", "-xzf", archive.string(), "-C", folder.string()});
  if (!extracted.ok()) return util::fail(extracted.error());
  return {};
}

}  // namespace talvero::speech
