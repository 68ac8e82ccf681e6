#include "pipeline/history/history_items.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "backend/auth_state.h"
#include "backend/session_tokens.h"
#include "pipeline/history/history_backup.h"
#include "pipeline/history/history_bounds.h"
#include "store/history.h"
#include "store/setting_values.h"
#include "store/stored_app_data.h"
#include "util/log.h"

namespace talvero::pipeline {

using util::Json;

namespace {

// Uploads the item when the account is online and backups are on. The token
// is got here, so a refresh it needs delays the caller, not the upload.
void start_backup(const PipelineContext& context, const Json& item) {
  if (!backend::cloud_available(*context.store)) return;
  if (!store::read_setting_values(*context.store).cloud_backup_enabled()) return;
  auto token = backend::ensure_access_token(context.account, *context.store, *context.session);
  if (!token) return;
  upload_history_item(context, token.value(), item);
}

}  // namespace

Json build_history_item(const PipelineContext& context, std::string_view text, std::size_t sample_count,
                        std::uint32_t sample_rate, const Json& extra) {
  std::string mode = store::read_setting_values(*context.store).transcription_mode();
  auto clock = context.app.clock();
  // The id is the creation time in milliseconds; the timestamp reads the clock again.
  std::string id = std::to_string(util::unix_ms(clock->wall_now()));
  double timestamp = static_cast<double>(util::unix_ms(clock->wall_now()));
  double duration = static_cast<double>(sample_count) / static_cast<double>(std::max<std::uint32_t>(sample_rate, 1));

  Json item = {{"id", std::move(id)},
               {"text", std::string(text)},
               {"timestamp", timestamp},
               {"duration", duration},
               {"mode", std::move(mode)}};
  if (extra.is_object()) {
    for (const auto& [key, value] : extra.items()) item[key] = value;
  }
  return item;
}

Json append_history_item(const PipelineContext& context, const Json& item) {
  // The entry keeps the start of an oversized text; what was pasted or shown is whole.
  Json bounded = item;
  bound_history_texts(bounded);
  auto clock = context.app.clock();
  context.store->record.with([&](store::StoredAppData& record) { record.transcription_history.add(bounded, *clock); });
  return bounded;
}

void store_history_item(const PipelineContext& context, const Json& appended) {
  if (auto saved = store::save_store(*context.store); !saved) util::log_line("History save failed: " + saved.error());
  start_backup(context, appended);
}

void save_history_item(const PipelineContext& context, const Json& item) {
  store_history_item(context, append_history_item(context, item));
}

}  // namespace talvero::pipeline
