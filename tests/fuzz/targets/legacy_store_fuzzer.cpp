// The earlier version's store file: whatever it holds, the import must leave
// a record that writes out and reads back, or the next start would find its
// own store unreadable.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "store/legacy_store.h"
#include "store/settings.h"
#include "store/stored_app_data.h"
#include "util/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = talvero::fuzz::as_text(data, size);
  // The finder only hands over files that are UTF-8 and one JSON value.
  if (!talvero::util::is_valid_utf8(text)) return 0;
  auto legacy = talvero::util::parse_json(text);
  if (!legacy) return 0;

  talvero::util::ManualClock clock;
  const auto defaults = talvero::store::default_settings();
  auto record = talvero::store::default_stored_app_data(defaults);
  auto secrets = talvero::store::import_legacy_store(legacy.value(), defaults, record, clock);
  for (const auto& secret : {secrets.refresh_token, secrets.password}) {
    FUZZ_CHECK(!secret || talvero::util::is_valid_utf8(*secret), "a decoded secret is UTF-8");
  }

  const std::string written = talvero::store::stored_app_data_text(record);
  auto reread = talvero::store::parse_stored_app_data(written);
  FUZZ_CHECK(reread.ok(), "the imported record reads back");
  FUZZ_CHECK(talvero::store::stored_app_data_text(reread.value()) == written, "the imported record is stable");
  return 0;
}
