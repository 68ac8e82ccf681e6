/*
 * Turns history entries into their backup form, posts them one at a time, and reads the whole
 * backup back. An upload takes a token the caller already has and drops its outcome, whereas the
 * fetch gets its own token and waits for the answer. Failures of the fetch come back as an `error`
 * member beside an empty `items` array, so callers inspect the JSON instead of catching a failure.
 */
#include "pipeline/history/history_backup.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "backend/account_request.h"
#include "backend/auth_state.h"
#include "backend/http_transport.h"
#include "backend/session_tokens.h"
#include "util/guard.h"
#include "util/time.h"

namespace talvero::pipeline {

using util::Json;

namespace {

// The fallback stands in only for an absent member: an entry with "mode": null is backed up with
// null, not with "local".
Json member_or(const Json& object, const char* key, Json fallback) {
  auto found = object.find(key);
  return found == object.end() ? std::move(fallback) : *found;
}

// Whole seconds, halves away from zero; null for a missing or non-finite value.
Json rounded_duration(const Json& item) {
  auto found = item.find("duration");
  if (found == item.end() || !found->is_number()) return nullptr;
  double seconds = found->get<double>();
  if (!std::isfinite(seconds)) return nullptr;
  // For example, 2.5 becomes 3 and 2.4 becomes 2.
  double rounded = std::round(seconds);
  // Beyond the integer range the rounded value is already whole; it stays a float.
  if (std::fabs(rounded) >= 9.2e18) return rounded;
  return static_cast<std::int64_t>(rounded);
}

}  // namespace

Json cloud_history_item(const Json& item, util::WallTime upload_time) {
  const Json& source = item.is_object() ? item : Json::object();
  return Json{{"clientId", member_or(source, "id", nullptr)},
              {"text", member_or(source, "text", nullptr)},
              {"duration", rounded_duration(source)},
              {"mode", member_or(source, "mode", "local")},
              {"kind", member_or(source, "kind", "transcription")},
              {"originalText", member_or(source, "originalText", nullptr)},
              {"question", member_or(source, "question", nullptr)},
              {"recordedAt", util::format_rfc3339(upload_time)}};
}

void upload_history_item(const PipelineContext& context, std::string_view token, const Json& item) {
  Json body = {{"items", Json::array({cloud_history_item(item, context.app.clock()->wall_now())})}};
  auto request = context.account.request(backend::HttpMethod::post, kCloudHistoryPath);
  request.bearer_token(token).json_body(body);
  // The closure owns the finished request, so the thread needs neither `context` nor `item` once
  // the caller has returned.
  util::start_detached("history backup",
                       [request = std::move(request)] { (void)backend::send_request(request); });
}

Json fetch_cloud_history(const PipelineContext& context) {
  // Being offline carries no `error`, so a restore treats it as a backup with nothing to add,
  // unlike the token failure below, which stops it.
  if (!backend::cloud_available(*context.store)) return Json{{"items", Json::array()}};
  auto token = backend::ensure_access_token(context.account, *context.store, *context.session);
  if (!token) return Json{{"items", Json::array()}, {"error", token.error()}};
  auto request = context.account.request(backend::HttpMethod::get, kCloudHistoryPath);
  request.bearer_token(token.value());
  auto answer = backend::send_account_request(request);
  if (!answer) return Json{{"items", Json::array()}, {"error", answer.error().text()}};
  return std::move(answer).value();
}

}  // namespace talvero::pipeline
