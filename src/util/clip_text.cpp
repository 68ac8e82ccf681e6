/*
 * Cuts over-long UTF-8 text at a character boundary and ends it with an ellipsis.
 */
#include "util/clip_text.h"

#include "util/unicode.h"

namespace talvero::util {

std::string clip_utf8(std::string_view text, std::size_t max_bytes) {
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026
  if (text.size() <= max_bytes) return std::string(text);
  const std::size_t room = max_bytes - kEllipsis.size();
  std::size_t end = 0;
  // With `max_bytes` 7, room is 4: "aé€€" (1+2+3+3 bytes) keeps "aé", 3 bytes.
  for (std::size_t next = 0; next <= room; next += decode_utf8_char(text, next).length) end = next;
  std::string clipped(text.substr(0, end));
  clipped += kEllipsis;
  return clipped;
}

}  // namespace talvero::util
