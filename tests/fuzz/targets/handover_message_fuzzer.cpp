// The message a second launch hands to the running instance: it is refused,
// or it encodes again to a message that decodes to the same launch.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/services/handover_message.h"
#include "fuzz_check.h"

using namespace talvero::framework;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto handover = decode_handover(talvero::fuzz::as_text(data, size));
  if (!handover) return 0;
  auto encoded = encode_handover(handover.value());
  if (!encoded) return 0;  // longer than a message may be
  const std::string& bytes = encoded.value();
  FUZZ_CHECK(bytes.size() >= kHandoverHeaderSize, "a header");
  unsigned char header[kHandoverHeaderSize];
  for (std::size_t i = 0; i < kHandoverHeaderSize; ++i) header[i] = static_cast<unsigned char>(bytes[i]);
  FUZZ_CHECK(handover_length(header) == bytes.size() - kHandoverHeaderSize, "the header gives the length");

  auto again = decode_handover(std::string_view(bytes).substr(kHandoverHeaderSize));
  FUZZ_CHECK(again.ok(), "an encoded message decodes");
  FUZZ_CHECK(again.value().args == handover.value().args && again.value().cwd == handover.value().cwd,
             "the same launch");
  return 0;
}
