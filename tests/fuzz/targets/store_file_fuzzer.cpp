// The store file as a start finds it: any bytes. A record that reads must
// write out and read back as the same record, and the repairs a start makes
// must leave an already repaired record as it is.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "store/history.h"
#include "store/settings.h"
#include "store/stored_app_data.h"

namespace {

using talvero::store::StoredAppData;
using talvero::util::Json;

void erase_tokens(Json& object) {
  object.erase("accessToken");
  object.erase("refreshToken");
}

// The record as the file keeps it: the writer leaves out the tokens and the
// history snapshot inside the settings on purpose.
StoredAppData as_kept(StoredAppData record) {
  if (record.auth_session && record.auth_session->is_object()) {
    erase_tokens(*record.auth_session);
    if (auto session = record.auth_session->find("session");
        session != record.auth_session->end() && session->is_object()) {
      erase_tokens(*session);
    }
  }
  if (record.settings.is_object() && record.settings.contains("transcriptionHistory")) {
    record.settings["transcriptionHistory"] = Json::array();
  }
  return record;
}

// What a start does to a record it read.
StoredAppData repaired(StoredAppData record, const talvero::util::Clock& clock) {
  record.settings = talvero::store::merge_settings(talvero::store::default_settings(), record.settings);
  record.transcription_history.normalize(clock);
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto first = talvero::store::parse_stored_app_data(talvero::fuzz::as_text(data, size));
  if (!first) return 0;

  const std::string text = talvero::store::stored_app_data_text(first.value());
  auto second = talvero::store::parse_stored_app_data(text);
  FUZZ_CHECK(second.ok(), "a written record reads back");
  FUZZ_CHECK(second.value() == as_kept(first.value()), "a written record reads back unchanged");
  FUZZ_CHECK(talvero::store::stored_app_data_text(second.value()) == text, "writing a read record is stable");

  talvero::util::ManualClock clock;
  StoredAppData once = repaired(std::move(second).value(), clock);
  const std::string repaired_text = talvero::store::stored_app_data_text(once);
  auto reread = talvero::store::parse_stored_app_data(repaired_text);
  FUZZ_CHECK(reread.ok(), "a repaired record reads back");
  FUZZ_CHECK(talvero::store::stored_app_data_text(repaired(std::move(reread).value(), clock)) == repaired_text,
             "repairing a repaired record changes nothing");
  return 0;
}
