#pragma once
// The message a second launch sends to the running instance over the
// single-instance socket: a 4-byte big-endian length, then that many bytes of
// JSON {"args": [text, ...], "cwd": text}.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace talvero::framework {

// The most JSON bytes a message may carry; the running instance reads no more.
inline constexpr std::size_t kMaxHandoverSize = 64 * 1024;
inline constexpr std::size_t kHandoverHeaderSize = 4;

struct Handover {
  std::vector<std::string> args;
  std::string cwd;
};

// Header and JSON. Bytes that are not UTF-8 are replaced by U+FFFD. Fails
// when the JSON would exceed kMaxHandoverSize.
util::Result<std::string> encode_handover(const Handover& handover);

// The JSON length a header announces.
std::uint32_t handover_length(const unsigned char (&header)[kHandoverHeaderSize]);

// Reads the JSON part; anything but {"args": [texts], "cwd": text} is refused.
util::Result<Handover> decode_handover(std::string_view json_text);

}  // namespace talvero::framework
