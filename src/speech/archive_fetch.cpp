/*
 * Runs one libcurl transfer whose callbacks pass the body to a Fetch object, which gathers it into
 * full chunks and writes them to a newly created file. The first body bytes, or the end of an
 * empty body, trigger the status check, the start report and the creation of the file. Callbacks
 * can only tell libcurl to stop, so the Fetch object remembers why. After the transfer that memory
 * is read in a fixed order to choose the error text.
 */
#include "speech/archive_fetch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "backend/http_error.h"
#include "util/curl_easy.h"
#include "util/guard.h"
#include "util/file_io.h"
#include "util/unique_fd.h"

namespace talvero::speech {

namespace {

// Owns the descriptor of the archive being written; create must succeed before write_all is
// called.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  util::Status create(const std::filesystem::path& path) {
    // O_EXCL makes the open fail when the path already exists, so an existing file is never
    // overwritten or continued.
    fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    return fd_.valid() ? util::Status{} : util::Status(util::fail(util::os_error_text(errno)));
  }
  util::Status write_all(const char* data, std::size_t size) {
    while (size > 0) {
      ssize_t written = ::write(fd_.get(), data, size);
      // A signal can interrupt the call before anything is written; the same bytes are then tried
      // again. A short write is no error either: the pointer and size move on by what was taken
      // and the loop writes the rest.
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
        const FetchProgress& progress, std::chrono::milliseconds stall_limit)
      : easy_(easy), archive_(archive), cancel_(cancel), progress_(progress), stall_limit_(stall_limit) {
    // The buffer is emptied but never grows past one chunk, so this one allocation serves the
    // whole transfer.
    buffer_.reserve(kDownloadChunkBytes);
  }

  // Something of the answer arrived: the wait for more starts again.
  void heard() { last_heard_ = std::chrono::steady_clock::now(); }

  // True, and remembered, once the server was silent longer than the limit.
  bool check_stalled() {
    if (std::chrono::steady_clock::now() - last_heard_ > stall_limit_) stalled_ = true;
    return stalled_;
  }

  // Takes one piece of the body; false stops the transfer.
  bool receive(const char* data, std::size_t size) {
    heard();
    // Leaving before start keeps started_ false, so the status, length and file creation are
    // decided by the answer that follows the redirect.
    if (is_redirect()) return true;  // the body of a redirect that is followed
    if (!started_ && !start()) return false;
    while (size > 0) {
      if (cancel_.load()) {
        cancelled_ = true;
        return false;
      }
      // Takes only what still fits. With 200000 bytes buffered and 100000 arriving, 62144 complete
      // the chunk of 262144, which is flushed, and the other 37856 begin the next one.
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
    // An empty body never reaches receive, so the status is checked and the empty file created
    // here.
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
  // Reads the caller's flag as well, so a cancel set after the last check in receive or finish
  // still counts.
  bool cancelled() const { return cancelled_ || cancel_.load(); }
  bool stalled() const { return stalled_; }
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

  // Runs once per transfer. The mark is set before anything can fail, because it also tells
  // fetch_archive that the answer had begun when an error came.
  bool start() {
    started_ = true;
    long code = status();
    if (code >= 400 && code <= 599) {
      failing_status_ = static_cast<int>(code);
      return false;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // libcurl gives -1 when the length is unknown, which is reported as 0 here.
    total_ = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    // The start is reported before the file is created, so on_start may have run even though the
    // download then fails on the file.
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
    // Counted only after the whole chunk was written, so the progress never runs ahead of the
    // file.
    count_ += buffer_.size();
    buffer_.clear();
    if (progress_.on_chunk) progress_.on_chunk(count_, total_);
    return true;
  }

  // The handle and the references are borrowed; they must outlive this object, which fetch_archive
  // ensures by using it only within its own call.
  CURL* easy_;
  const std::filesystem::path& archive_;
  const std::atomic<bool>& cancel_;
  const FetchProgress& progress_;
  const std::chrono::milliseconds stall_limit_;
  std::chrono::steady_clock::time_point last_heard_ = std::chrono::steady_clock::now();
  bool stalled_ = false;
  File file_;
  std::vector<char> buffer_;
  std::uint64_t count_ = 0;
  std::uint64_t total_ = 0;
  bool started_ = false;
  bool cancelled_ = false;
  std::optional<int> failing_status_;
  std::optional<std::string> file_error_;
};

// libcurl calls these from C: a fault must not cross its frames, so it ends
// the transfer instead (a write error, or an abort from the progress call).
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto received = util::guarded("model download", [&] { return static_cast<Fetch*>(user)->receive(data, size * count); });
  // libcurl takes any count other than the one it offered as a write error and ends the transfer.
  return received && received.value() ? size * count : 0;
}

std::size_t on_header(char*, std::size_t size, std::size_t count, void* user) {
  auto heard = util::guarded("model download", [&] { static_cast<Fetch*>(user)->heard(); });
  return heard ? size * count : 0;
}

// Called at least once a second while the transfer waits, so a cancel or a
// silent server stops it there.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& fetch = *static_cast<Fetch*>(user);
  auto stop = util::guarded("model download", [&] { return fetch.cancelled() || fetch.check_stalled(); });
  // Any value but zero aborts the transfer; a fault caught by the guard counts as a wish to stop.
  return !stop || stop.value() ? 1 : 0;
}

}  // namespace

util::Status fetch_archive(const std::string& url, const std::filesystem::path& archive,
                           const std::atomic<bool>& cancel, const FetchProgress& progress,
                           std::chrono::milliseconds stall_limit) {
  using backend::HttpError;
  using backend::HttpErrorKind;
  auto handle = util::CurlEasy::open(url);
  if (!handle) return util::fail(HttpError(HttpErrorKind::builder, std::nullopt, "cannot create a client").text());
  CURL* easy = handle->get();
  // Declared after the handle because it keeps the raw pointer, and it must stay alive until
  // perform returns since the callbacks get its address.
  Fetch fetch(easy, archive, cancel, progress, stall_limit);

  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(stall_limit.count()));
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &fetch);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &fetch);
  // libcurl leaves the progress callback uncalled unless this is switched off, and with it the
  // checks for a cancel or a silent server would not run.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &fetch);

  // Restarts the silence clock right before the transfer, so the time spent on setting up is not
  // counted.
  fetch.heard();
  CURLcode code = handle->perform();
  // The result is not needed here: a failure in finish leaves its reason in the Fetch object, and
  // the checks below find it although the code is still CURLE_OK.
  if (code == CURLE_OK) fetch.finish();
  const std::string where = handle->effective_url(url);
  // The remembered reasons come before libcurl's code, which for a stop from a callback would only
  // say that writing failed or that the transfer was aborted. A cancel wins over all others, even
  // when the last byte has been written.
  if (fetch.cancelled()) return util::fail(std::string(kDownloadCancelledText));
  if (auto status = fetch.failing_status()) {
    return util::fail("Download failed: " + HttpError::status_error(*status, where).text());
  }
  if (fetch.file_error()) return util::fail(*fetch.file_error());
  if (code == CURLE_OK) return {};
  // A silent server is a time-out, whoever noticed it.
  if (fetch.stalled()) code = CURLE_OPERATION_TIMEDOUT;
  const std::string cause = curl_easy_strerror(code);
  // Before the first body bytes the request itself failed; afterwards the body broke off, which
  // gets a different text.
  if (!fetch.started()) {
    auto kind = code == CURLE_TOO_MANY_REDIRECTS || code == CURLE_UNSUPPORTED_PROTOCOL ? HttpErrorKind::redirect
                                                                                       : HttpErrorKind::request;
    return util::fail("Download failed: " + HttpError(kind, where, cause, true).text());
  }
  return util::fail(HttpError(HttpErrorKind::body, where, cause).text());
}

}  // namespace talvero::speech
