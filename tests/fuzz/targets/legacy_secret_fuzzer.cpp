// The earlier version's secret form: only "plain:" + canonical padded Base64
// of UTF-8 decodes, so a decoded secret encodes back to the very same text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "store/legacy_store.h"
#include "util/unicode.h"

namespace {

// Encodes three bytes at a time into four characters and pads a short last group. The bytes of
// "Ma" form the group 0x4D6100, whose indices 19, 22 and 4 give "TWE" plus one "=". Empty input
// gives empty text.
std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    // The cast to an unsigned byte keeps bytes from 0x80 up from being sign-extended into the
    // other bits of the group.
    std::uint32_t group = static_cast<std::uint8_t>(bytes[at]) << 16;
    if (at + 1 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[at + 1]) << 8;
    if (at + 2 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[at + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += at + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    out += at + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = talvero::fuzz::as_text(data, size);
  auto secret = talvero::store::decode_legacy_secret(text);
  if (!secret) return 0;
  FUZZ_CHECK(talvero::util::is_valid_utf8(*secret), "a decoded secret is UTF-8");
  // Comparing whole texts also catches spare bits that are not zero: "TWF=" carries the same two
  // bytes as "TWE=", but would encode back as "TWE=".
  FUZZ_CHECK("plain:" + base64(*secret) == text, "only the canonical form decodes");
  return 0;
}
