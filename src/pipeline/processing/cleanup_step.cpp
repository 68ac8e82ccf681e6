/*
 * Decides whether a transcript goes to the cloud cleanup, sends it and reduces the answer to what
 * later steps use. The decision is the caller's to ask for first, as the step itself does not
 * check it again. A successful answer is read once, so the completed event and the returned
 * outcome carry the same values.
 */
#include "pipeline/processing/cleanup_step.h"

#include "backend/ai_cleanup_request.h"
#include "framework/app_event_sink.h"
#include "overlay/overlay_states.h"
#include "speech/vocabulary_prompt.h"
#include "store/setting_values.h"
#include "util/log.h"
#include "util/page_events.h"
#include "util/unicode.h"

namespace talvero::pipeline {

using util::Json;

namespace {

// The pointer aims into `object` and is good only while that stays alive and unchanged. A key
// holding JSON null gives a non-null pointer, unlike a missing key.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> string_member(const Json& object, const char* key) {
  const Json* value = member(object, key);
  return value && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

bool cleanup_applies(const Json& settings, bool cloud_available, std::string_view transcript) {
  const Json* ai_cleanup = member(settings, "aiCleanup");
  const Json* enabled = ai_cleanup ? member(*ai_cleanup, "enabled") : nullptr;
  // The size counts bytes after trimming, not characters: "send it please" has 14 and is skipped,
  // "fix this please" has 15 and passes. A non-boolean `enabled`, such as the string "true",
  // counts as off.
  return enabled && enabled->is_boolean() && enabled->get<bool>() && cloud_available &&
         util::trim_white_space(transcript).size() >= kCleanupMinimumBytes;
}

CleanupAnswer read_cleanup_answer(const Json& answer, const std::string& transcript) {
  CleanupAnswer read;
  auto cleaned = string_member(answer, "cleaned");
  // A missing, non-string or blank `cleaned` yields the transcript, so an empty answer cannot
  // erase what was dictated.
  read.cleaned = util::trim_white_space(cleaned && !util::is_blank(*cleaned) ? *cleaned : transcript);
  const Json* fallback = member(answer, "cleanup_fallback");
  read.fallback = fallback && fallback->is_boolean() && fallback->get<bool>();
  read.fallback_reason = string_member(answer, "cleanup_fallback_reason");
  // The first key present wins whatever its type: a null `processing_time` is kept as null and
  // `processingTimeMs` is not consulted. Zero stands in only when both are absent.
  if (const Json* time = member(answer, "processing_time")) {
    read.processing_time = *time;
  } else if (const Json* time_ms = member(answer, "processingTimeMs")) {
    read.processing_time = *time_ms;
  } else {
    read.processing_time = 0;
  }
  read.model = string_member(answer, "model");
  return read;
}

CleanupOutcome run_cleanup_step(const PipelineContext& context, const std::string& transcript,
                                const std::optional<managers::FrontAppContext>& front_app, bool follow_up) {
  const store::SettingValues settings = store::read_setting_values(*context.store);
  const bool local_mode = settings.transcription_mode() == "local";
  backend::AiCleanupRequest request{
      .text = transcript,
      .level = settings.ai_cleanup_level(),
      .language = settings.language_text(),
      .vocabulary_hint = local_mode ? speech::build_vocabulary_prompt(settings.json()) : std::nullopt,
      .app_name = front_app ? front_app->app_name : std::nullopt,
      .window_title = front_app ? front_app->window_title : std::nullopt,
  };

  // A follow-up tries the footer first; the ordinary overlay state appears when this is no
  // follow-up or the footer did not take it.
  if (!(follow_up && overlay::forward_overlay_state_to_footer(context.app, std::string("processing")))) {
    overlay::show_overlay_state(context.app, "processing");
  }
  const util::EventSink emit = framework::app_event_sink(context.app);
  util::emit_event(emit, util::events::kAiCleanupStarted, Json(nullptr));
  if (local_mode) {
    util::log_line(
        "[ai-cleanup] Local model transcription with AI refinement enabled; running cloud-powered refinement after "
        "local STT.");
  }

  auto answer = backend::request_ai_cleanup(context.account, *context.store, *context.session, request);
  if (!answer) {
    util::emit_event(emit, util::events::kAiCleanupError, Json(answer.error()));
    // The outcome still carries text, so the caller goes on to the dictionary and the insertion as
    // it does after a successful cleanup.
    return CleanupOutcome{.text = transcript, .model = std::nullopt, .fallback = false, .fallback_reason = {}};
  }
  CleanupAnswer read = read_cleanup_answer(answer.value(), transcript);
  util::emit_event(emit, util::events::kAiCleanupCompleted,
                   Json{{"original", transcript},
                        {"cleaned", read.cleaned},
                        {"cleanup_fallback", read.fallback},
                        {"cleanup_fallback_reason", text_or_null(read.fallback_reason)},
                        {"processing_time", read.processing_time}});
  // The strings are moved out only now, after the event has copied them; moving them earlier would
  // empty the event's payload.
  return CleanupOutcome{.text = std::move(read.cleaned),
                        .model = std::move(read.model),
                        .fallback = read.fallback,
                        .fallback_reason = std::move(read.fallback_reason)};
}

}  // namespace talvero::pipeline
