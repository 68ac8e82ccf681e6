// The history backup answer, merged into a local history: the merged and
// cleaned history writes out with the record and reads back unchanged.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "pipeline/history/history_merge.h"
#include "store/history.h"
#include "store/settings.h"
#include "store/stored_app_data.h"

using talvero::util::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto answer = talvero::util::parse_json(talvero::fuzz::as_text(data, size));
  if (!answer || !answer.value().is_object()) return 0;
  auto items = answer.value().find("items");
  // The end test has to come first, as an end iterator must not be dereferenced.
  if (items == answer.value().end() || !items->is_array()) return 0;

  talvero::util::ManualClock clock;
  std::vector<Json> history = {
      Json{{"id", "local-1"}, {"text", "kept"}, {"timestamp", 1.0}, {"mode", "local"}, {"kind", "transcription"}},
  };
  // Taken before the merge, which appends to this same vector. With one local entry and two
  // backups taken the size must be 3, so an item that is skipped must not be counted.
  std::size_t before = history.size();
  std::size_t taken = talvero::pipeline::merge_history_backups(history, *items, 1767225600000.0);
  FUZZ_CHECK(history.size() == before + taken, "every backup taken is appended");

  auto record = talvero::store::default_stored_app_data(talvero::store::default_settings());
  // Cleaning comes before writing, so the comparison below is between the cleaned history and its
  // reread copy, not the raw merged items.
  record.transcription_history = talvero::store::History::normalized(history, clock);
  const std::string written = talvero::store::stored_app_data_text(record);
  auto reread = talvero::store::parse_stored_app_data(written);
  FUZZ_CHECK(reread.ok(), "the record reads back");
  FUZZ_CHECK(reread.value().transcription_history == record.transcription_history, "the history reads back");
  return 0;
}
