/*
 * Runs one model download from start to finish on the calling thread: fetch, unpack, find,
 * install, with progress events along the way. A short-lived object carries the model, the cancel
 * flag and the event sink through the steps; each step works on what the previous one left in a
 * private folder, and the first failure ends the run. The outer function turns the result into the
 * JSON answer.
 */
#include "speech/model_download.h"

#include <string>
#include <system_error>

#include "speech/archive_fetch.h"
#include "speech/archive_unpack.h"
#include "speech/download_progress.h"
#include "speech/model_files.h"
#include "speech/model_install.h"
#include "speech/private_temp_dir.h"
#include "util/clock.h"
#include "util/file_io.h"

namespace talvero::speech {

namespace fs = std::filesystem;

namespace {

class Download {
 public:
  Download(const ModelDescriptor& model, const std::atomic<bool>& cancel, const util::EventSink& emit)
      : model_(model), cancel_(cancel), emit_(emit) {}

  util::Result<fs::path> run(std::string_view host, const util::Result<fs::path>& app_support_dir) {
    // Names files inside a private folder of this download only, so nothing
    // observes it and the system clock serves.
    const std::string started_ms = std::to_string(util::unix_ms(util::system_clock()->wall_now()));
    // Must stay in scope until the install is done: both the archive and the unpacked files lie
    // under it.
    auto workspace = PrivateTempDir::create(std::string(model_.archive_stem));
    if (!workspace.ok()) return util::fail(workspace.error());
    const fs::path archive =
        workspace.value().path() / (std::string(model_.archive_stem) + "-" + started_ms + ".tar.gz");
    const fs::path unpacked = workspace.value().path() / (std::string(model_.extract_prefix) + "-" + started_ms);

    report(DownloadStage::connecting, 0, 0, 0);
    FetchProgress progress{
        [&](std::uint64_t total) { report(DownloadStage::downloading, 0, total, 0); },
        [&](std::uint64_t count, std::uint64_t total) {
          report(DownloadStage::downloading, count, total, download_percent(count, total));
        },
    };
    if (auto fetched = fetch_archive(archive_url(model_, host), archive, cancel_, progress); !fetched.ok()) {
      return util::fail(fetched.error());
    }

    // The fetch is handed the flag, but unpacking and installing are not, so it is looked at again
    // before each of them; a cancel set after the last look no longer stops the install.
    if (cancel_.load()) return util::fail(std::string(kDownloadCancelledText));
    // The percentage covers the fetch alone, so it stays at 100 from here on while the byte counts
    // go back to 0.
    report(DownloadStage::extracting, 0, 0, 100);
    std::error_code error;
    fs::create_directories(unpacked, error);
    if (error) return util::fail(util::os_error_text(error.value()));
    if (auto done = unpack_archive(archive, unpacked); !done.ok()) return util::fail(done.error());

    if (cancel_.load()) return util::fail(std::string(kDownloadCancelledText));
    report(DownloadStage::installing, 0, 0, 100);
    auto source = find_model_source(unpacked, model_.location.required_files);
    if (!source) return util::fail(std::string(kNoModelFilesText));
    auto folder = model_dir(app_support_dir, model_.location);
    if (!folder.ok()) return util::fail(folder.error());
    if (auto installed = install_model(*source, folder.value()); !installed.ok()) {
      return util::fail(installed.error());
    }
    report(DownloadStage::ready, 0, 0, 100);
    return folder;
  }

 private:
  void report(DownloadStage stage, std::uint64_t downloaded, std::uint64_t total, double percent) const {
    // An empty sink is allowed: the download then runs without reporting.
    if (emit_) emit_(model_.progress_event, download_progress(stage, downloaded, total, percent));
  }

  // References, not copies: the caller's objects must outlive this one, and the flag has to be the
  // caller's own for a cancel set during the run to be seen.
  const ModelDescriptor& model_;
  const std::atomic<bool>& cancel_;
  const util::EventSink& emit_;
};

}  // namespace

util::Json download_model(const ModelDescriptor& model, std::string_view model_host,
                          const util::Result<fs::path>& app_support_dir, const std::atomic<bool>& cancel,
                          const util::EventSink& emit) {
  auto installed = Download(model, cancel, emit).run(model_host, app_support_dir);
  if (!installed.ok()) return util::Json{{"success", false}, {"error", installed.error()}};
  return util::Json{{"success", true}, {"modelPath", path_text(installed.value())}};
}

}  // namespace talvero::speech
