#pragma once
// The progress of a model download, as its page event carries it:
// {stage, percent, downloaded, total}.

#include <cstdint>
#include <string_view>

#include "util/json.h"

namespace talvero::speech {

enum class DownloadStage { connecting, downloading, extracting, installing, ready };

std::string_view stage_name(DownloadStage stage);

// count / total × 100 rounded to a whole number, halves away from zero; 0
// while the total is unknown (0).
double download_percent(std::uint64_t count, std::uint64_t total);

util::Json download_progress(DownloadStage stage, std::uint64_t downloaded, std::uint64_t total, double percent);

}  // namespace talvero::speech
