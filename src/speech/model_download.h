#pragma once
// Downloading and installing a local model: fetch its archive from the model
// host, unpack it, find the model's files in it and put them in place,
// reporting each stage on the model's progress event.

#include <atomic>
#include <filesystem>
#include <string_view>

#include "util/event_sink.h"
#include "speech/model_descriptor.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::speech {

inline constexpr std::string_view kNoModelFilesText =
    "Extracted archive does not contain the expected model files. Please try again.";

// Answers {success: true, modelPath} or {success: false, error}. Everything
// temporary lives in a private folder that is removed on every outcome; an
// installed model is replaced only once the new one is unpacked, found
// complete and copied. Blocks for the whole download.
util::Json download_model(const ModelDescriptor& model, std::string_view model_host,
                          const util::Result<std::filesystem::path>& app_support_dir, const std::atomic<bool>& cancel,
                          const util::EventSink& emit);

}  // namespace talvero::speech
