#pragma once
// Streams a model archive from the model host into a new file, 256 KiB at a
// time, reporting each chunk and stopping when asked to.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "util/result.h"

namespace talvero::speech {

inline constexpr std::size_t kDownloadChunkBytes = 262144;
// Bounds connecting and, separately, every wait for more of the answer (the
// time since the server last sent anything), however long the whole takes.
inline constexpr std::chrono::milliseconds kDownloadStallLimit{30000};

inline constexpr std::string_view kDownloadCancelledText = "Download cancelled";

struct FetchProgress {
  // The answer's head arrived with a usable status; `total` is its length
  // header, or 0 without one.
  std::function<void(std::uint64_t total)> on_start;
  // A chunk was written; `count` bytes are in the file so far.
  std::function<void(std::uint64_t count, std::uint64_t total)> on_chunk;
};

// GET `url` (https, or http when the address itself is http; at most 10
// redirects, never from https to http; TLS checks on) into `archive`, which
// must not exist yet (created 0666 before the umask, links not followed).
// Errors: "Download failed: {}" when the request fails or the status is 400
// to 599, the HTTP layer's text when the body breaks off, the system's text
// for the file, and "Download cancelled" once `cancel` is found set. A server
// silent for longer than `stall_limit` fails the download as a time-out.
util::Status fetch_archive(const std::string& url, const std::filesystem::path& archive,
                           const std::atomic<bool>& cancel, const FetchProgress& progress,
                           std::chrono::milliseconds stall_limit = kDownloadStallLimit);

}  // namespace talvero::speech
