#pragma once
// The two downloadable local models: where their archive lies on the model
// host, where they are installed, which files make one complete, the event
// that reports a download and the names of a download's temporary files.

#include <string>
#include <string_view>

#include "speech/model_folders.h"
#include "util/page_events.h"

namespace talvero::speech {

struct ModelDescriptor {
  std::string_view archive_path;  // on the model host, e.g. "/parakeet-v3-int8.tar.gz"
  const ModelLocation& location;  // models folder, model folder, required files
  std::string_view progress_event;
  std::string_view archive_stem;    // temporary archive "<stem>-<ms>.tar.gz"
  std::string_view extract_prefix;  // temporary extraction folder "<prefix>-<ms>"
};

inline constexpr ModelDescriptor PARAKEET_MODEL{
    .archive_path = "/parakeet-v3-int8.tar.gz",
    .location = kParakeetModelLocation,
    .progress_event = util::events::kParakeetDownloadProgress,
    .archive_stem = "parakeet-v3-int8",
    .extract_prefix = "parakeet-extract",
};

inline constexpr ModelDescriptor CANARY_MODEL{
    .archive_path = "/canary-1b-v2.tar.gz",
    .location = kCanaryModelLocation,
    .progress_event = util::events::kCanaryDownloadProgress,
    .archive_stem = "canary-1b-v2",
    .extract_prefix = "canary-extract",
};

// The archive's address on a model host (the production host is kModelHostUrl).
inline std::string archive_url(const ModelDescriptor& model, std::string_view host) {
  return std::string(host) + std::string(model.archive_path);
}

}  // namespace talvero::speech
