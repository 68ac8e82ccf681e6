/*
 * Turns download counts and stages into the values of the page event.
 */
#include "speech/download_progress.h"

#include <cmath>

namespace talvero::speech {

std::string_view stage_name(DownloadStage stage) {
  switch (stage) {
    case DownloadStage::connecting: return "connecting";
    case DownloadStage::downloading: return "downloading";
    case DownloadStage::extracting: return "extracting";
    case DownloadStage::installing: return "installing";
    case DownloadStage::ready: return "ready";
  }
  return "connecting";
}

double download_percent(std::uint64_t count, std::uint64_t total) {
  // Without this test, 0 of 0 would divide to NaN.
  if (total == 0) return 0.0;
  // For example, 1 of 8 is 12.5 and becomes 13. The result is not capped, so a count above the
  // total gives more than 100.
  return std::round(static_cast<double>(count) / static_cast<double>(total) * 100.0);
}

util::Json download_progress(DownloadStage stage, std::uint64_t downloaded, std::uint64_t total, double percent) {
  // JSON has no NaN or infinity, so such a percentage is written as null.
  return util::Json{
      {"stage", stage_name(stage)},
      {"percent", std::isfinite(percent) ? util::Json(percent) : util::Json(nullptr)},
      {"downloaded", downloaded},
      {"total", total},
  };
}

}  // namespace talvero::speech
