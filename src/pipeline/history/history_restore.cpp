/*
 * Fetches the backup, merges it into the in-memory history and then writes the store. The fetch
 * finishes before the record is accessed, so a slow backend does not hold the record up.
 */
#include "pipeline/history/history_restore.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "pipeline/history/history_backup.h"
#include "pipeline/history/history_merge.h"
#include "store/history.h"
#include "store/stored_app_data.h"
#include "util/time.h"

namespace talvero::pipeline {

using util::Json;

Json restore_history_from_cloud(const PipelineContext& context) {
  Json backup = fetch_cloud_history(context);
  const Json no_error;
  const Json& error = backup.is_object() ? backup.value("error", no_error) : no_error;
  const Json& items = backup.is_object() ? backup.value("items", no_error) : no_error;
  // A backup that could not be read must not look like an empty one.
  if (!error.is_null() || !items.is_array()) return Json{{"restored", 0}, {"error", error}};

  auto clock = context.app.clock();
  const double now_ms = static_cast<double>(util::unix_ms(clock->wall_now()));
  std::size_t restored = context.store->record.with([&](store::StoredAppData& record) {
    // Copying, merging and replacing stay inside one access to the record; if they were split, an
    // entry added in between would be overwritten by the older copy. The count is taken before
    // normalisation, which may drop entries.
    std::vector<Json> history = record.transcription_history.items();
    std::size_t count = merge_history_backups(history, items, now_ms);
    record.transcription_history = store::History::normalized(std::move(history), *clock);
    return count;
  });
  (void)store::save_store(*context.store);
  return Json{{"restored", restored}};
}

}  // namespace talvero::pipeline
