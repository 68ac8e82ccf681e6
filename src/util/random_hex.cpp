/*
 * Fills a buffer from getrandom and spells each byte as two hex digits, high half first.
 */
#include "util/random_hex.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace talvero::util {

Result<std::string> random_hex(std::size_t bytes) {
  std::vector<unsigned char> random(bytes);
  std::size_t filled = 0;
  // One call may deliver fewer bytes than asked for or be interrupted by a signal, so reading
  // resumes behind the part already filled.
  while (filled < random.size()) {
    ssize_t got = getrandom(random.data() + filled, random.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("cannot read the system random source: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(random.size() * 2);
  for (unsigned char byte : random) {
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 0x0f]);
  }
  return hex;
}

}  // namespace talvero::util
