// The number layout: every double the writer lays out reads back as the same
// double, and every float the reader accepts survives being written again.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_check.h"
#include "util/json.h"

namespace {

bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void check_layout(double value) {
  const std::string text = talvero::util::format_json_float(value);
  if (!std::isfinite(value)) {
    FUZZ_CHECK(text == "null", "a non-finite value is written as null");
    return;
  }
  auto parsed = talvero::util::parse_json(text);
  FUZZ_CHECK(parsed.ok(), "a written number reads");
  FUZZ_CHECK(parsed.value().is_number_float(), "a written float reads as a float");
  FUZZ_CHECK(same_double(parsed.value().get<double>(), value), "a written float reads back exactly");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == sizeof(double)) {
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    check_layout(value);
  }
  auto parsed = talvero::util::parse_json(talvero::fuzz::as_text(data, size));
  if (parsed && parsed.value().is_number_float()) check_layout(parsed.value().get<double>());
  return 0;
}
