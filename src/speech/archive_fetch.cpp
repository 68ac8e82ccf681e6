#include "speech/archive_fetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "backend/http_error.h"
#include "util/file_io.h"
#include "util/unique_fd.h"

namespace talvero::speech {

namespace {

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  util::Status create(const std::filesystem::path& path) {
    fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    return fd_.valid() ? util::Status{} : util::Status(util::fail(util::os_error_text(errno)));
  }
  util::Status write_all(const char* data, std::size_t size) {
    while (size > 0) {
      ssize_t written = ::write(fd_.get(), data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return util::fail(util::os_error_text(errno));
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return {};
  }
  void close() { fd_.reset(); }

 private:
  util::UniqueFd fd_;
};

// The transfer's state, shared with libcurl's callbacks.
class Fetch {
 public:
  Fetch(CURL* easy, const std::filesystem::path& archive, const std::atomic<bool>& cancel,
        const FetchProgress& progress)
      : easy_(easy), archive_(archive), cancel_(cancel), progress_(progress) {
    buffer_.reserve(kDownloadChunkBytes);
  }

  // Takes one piece of the body; false stops the transfer.
  bool receive(const char* data, std::size_t size) {
    if (is_redirect()) return true;  // the body of a redirect that is followed
    if (!started_ && !start()) return false;
    while (size > 0) {
      if (cancel_.load()) {
        cancelled_ = true;
        return false;
      }
      std::size_t taken = std::min(size, kDownloadChunkBytes - buffer_.size());
      buffer_.insert(buffer_.end(), data, data + taken);
      data += taken;
      size -= taken;
      if (buffer_.size() == kDownloadChunkBytes && !flush()) return false;
    }
    return true;
  }

  // After the transfer ended without an error: an empty body, the last chunk.
  bool finish() {
    if (!started_ && !start()) return false;
    if (cancel_.load()) {
      cancelled_ = true;
      return false;
    }
    if (!buffer_.empty() && !flush()) return false;
    file_.close();
    return true;
  }

  bool started() const { return started_; }
  bool cancelled() const { return cancelled_ || cancel_.load(); }
  std::optional<int> failing_status() const { return failing_status_; }
  const std::optional<std::string>& file_error() const { return file_error_; }

 private:
  long status() const {
    long code = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }
  bool is_redirect() const {
    long code = status();
    char* location = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location);
    return code >= 300 && code < 400 && location != nullptr;
  }

  bool start() {
    started_ = true;
    long code = status();
    if (code >= 400 && code <= 599) {
      failing_status_ = static_cast<int>(code);
      return false;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    total_ = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    if (progress_.on_start) progress_.on_start(total_);
    if (auto created = file_.create(archive_); !created.ok()) {
      file_error_ = created.error();
      return false;
    }
    return true;
  }

  bool flush() {
    if (auto written = file_.write_all(buffer_.data(), buffer_.size()); !written.ok()) {
      file_error_ = written.error();
      return false;
    }
    count_ += buffer_.size();
    buffer_.clear();
    if (progress_.on_chunk) progress_.on_chunk(count_, total_);
    return true;
  }

  CURL* easy_;
  const std::filesystem::path& archive_;
  const std::atomic<bool>& cancel_;
  const FetchProgress& progress_;
  File file_;
  std::vector<char> buffer_;
  std::uint64_t count_ = 0;
  std::uint64_t total_ = 0;
  bool started_ = false;
  bool cancelled_ = false;
  std::optional<int> failing_status_;
  std::optional<std::string> file_error_;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& fetch = *static_cast<Fetch*>(user);
  return fetch.receive(data, size * count) ? size * count : 0;
}

// Lets a cancel stop a transfer that is waiting for the server.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Fetch*>(user)->cancelled() ? 1 : 0;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string answered_url(CURL* easy, const std::string& fallback) {
  char* url = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr) return url;
  return fallback;
}

}  // namespace

util::Status fetch_archive(const std::string& url, const std::filesystem::path& archive,
                           const std::atomic<bool>& cancel, const FetchProgress& progress) {
  using backend::HttpError;
  using backend::HttpErrorKind;
  init_curl_once();
  EasyHandle handle(curl_easy_init());
  if (!handle) return util::fail(HttpError(HttpErrorKind::builder, std::nullopt, "cannot create a client").text());
  CURL* easy = handle.get();
  Fetch fetch(easy, archive, cancel, progress);
  const bool plain_http = url.starts_with("http://");
  const long stall_seconds = static_cast<long>(kDownloadStallLimit.count());

  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, plain_http ? "http,https" : "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, stall_seconds);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stall_seconds);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &fetch);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &fetch);

  CURLcode code = curl_easy_perform(easy);
  if (code == CURLE_OK) fetch.finish();
  const std::string where = answered_url(easy, url);
  if (fetch.cancelled()) return util::fail(std::string(kDownloadCancelledText));
  if (auto status = fetch.failing_status()) {
    return util::fail("Download failed: " + HttpError::status_error(*status, where).text());
  }
  if (fetch.file_error()) return util::fail(*fetch.file_error());
  if (code == CURLE_OK) return {};
  const std::string cause = curl_easy_strerror(code);
  if (!fetch.started()) {
    auto kind = code == CURLE_TOO_MANY_REDIRECTS || code == CURLE_UNSUPPORTED_PROTOCOL ? HttpErrorKind::redirect
                                                                                       : HttpErrorKind::request;
    return util::fail("Download failed: " + HttpError(kind, where, cause, true).text());
  }
  return util::fail(HttpError(HttpErrorKind::body, where, cause).text());
}

}  // namespace talvero::speech
