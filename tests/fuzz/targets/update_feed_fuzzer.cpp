// The update feed as the site serves it: any JSON document gives one of the
// three statuses, and an offered download always has an address.

#include <cstddef>
#include <cstdint>

#include "app/update_feed.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto feed = talvero::util::parse_json(talvero::fuzz::as_text(data, size));
  if (!feed) return 0;
  auto status = talvero::app::update_status_from_feed(feed.value(), "https://talvero.example", "1.4.7");
  const auto& name = status["status"];
  FUZZ_CHECK(name == "available" || name == "up-to-date" || name == "error", "a known status");
  FUZZ_CHECK(status["message"].is_string(), "a message");
  if (name == "available") FUZZ_CHECK(status["downloadUrl"].is_string(), "a download address");
  return 0;
}
