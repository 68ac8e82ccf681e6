#include "util/log.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <unistd.h>

#include "util/clip_text.h"
#include "util/url_text.h"

namespace talvero::util {

namespace {

// Log lines carry texts from outside (transcripts, backend answers) of any
// size; a line keeps this much of its message, ending in "…" when cut. That
// also keeps every line below PIPE_BUF, so its one write is atomic on a pipe.
constexpr std::size_t kMaxLogLineBytes = 1000;

}  // namespace

void log_line(std::string_view message) {
  const int saved_errno = errno;  // a log line between a failing call and its error text must not change it
  // Addresses lose their user information: a log line never shows a password.
  std::string line = clip_utf8(without_url_user_info(message), kMaxLogLineBytes);
  line.push_back('\n');
  // One write(2) for the whole line: lines of different threads never mix
  // (for pipes up to PIPE_BUF bytes that is guaranteed; a terminal or file
  // takes the write whole in practice). The loop only finishes a partial write.
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      break;  // nowhere to report a failing standard error
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  errno = saved_errno;
}

std::string escape_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    if (ch == '\n') {
      out += "\\n";
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

}  // namespace talvero::util
