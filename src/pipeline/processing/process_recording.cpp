#include "pipeline/processing/process_recording.h"

#include <exception>
#include <functional>
#include <optional>
#include <string_view>

#include "backend/auth_state.h"
#include "framework/app_event_sink.h"
#include "overlay/assistant_answer.h"
#include "overlay/overlay_context.h"
#include "overlay/overlay_states.h"
#include "pipeline/assistant/assistant_routing.h"
#include "pipeline/processing/cleanup_step.h"
#include "pipeline/processing/dictionary_replacements.h"
#include "pipeline/history/history_items.h"
#include "pipeline/processing/recognition.h"
#include "pipeline/processing/silence_gate.h"
#include "pipeline/insertion/text_insertion.h"
#include "pipeline/processing/transcription_summary.h"
#include "store/setting_values.h"
#include "util/guard.h"
#include "util/log.h"
#include "util/page_events.h"
#include "util/unicode.h"

namespace talvero::pipeline {

using util::Json;

namespace {

constexpr std::string_view kNoSpeechOverlay = "No speech detected";
constexpr std::string_view kSilentMessage =
    "No speech was detected. Try speaking closer to the microphone and confirm the correct input is selected.";
constexpr std::string_view kEmptyTranscriptMessage = "No speech detected. Please try again.";
constexpr std::string_view kAssistantOfflineMessage = "Orvel is offline: typed instead";

class Job {
 public:
  Job(const PipelineContext& context, const managers::ProcessingJob& job)
      : context_(context), job_(job), emit_(framework::app_event_sink(context.app)) {}

  void run() {
    emit(util::events::kTranscriptionStarted, Json(nullptr));
    follow_up_ = overlay::assistant_follow_up(context_.app);
    if (!overlay::forward_overlay_state_to_footer(context_.app, std::string("transcribing"))) {
      overlay::show_overlay_state(context_.app, "transcribing");
    }

    const managers::CapturedAudio& recording = job_.recording;
    if (is_silent(recording.samples, recording.sample_rate)) {
      report_empty(kSilentMessage);
      return;
    }

    // While the recording is recognised, what the paste will need is read
    // beside it.
    if (job_.trigger != "manual") preparation_.emplace(context_);
    auto outcome = recognize(context_, recording);
    if (!outcome) {
      report_failure(outcome.error());
      return;
    }
    if (util::is_blank(outcome.value().text)) {
      report_empty(kEmptyTranscriptMessage);
      return;
    }
    const std::string transcript = util::trim_white_space(outcome.value().text);

    auto routed = route_utterance(context_, transcript, job_.conversation, job_.screenshot, recording.samples.size(),
                                  recording.sample_rate, follow_up_);
    const auto* dictation = std::get_if<RoutedAsDictation>(&routed);
    if (!dictation) return;
    finish_dictation(outcome.value(), dictation->text, dictation->assistant_offline);
  }

  // A fault inside the job, reported like a failed recognition.
  void report_fault(const std::string& what) { report_failure("Processing failed: " + what); }

 private:
  void finish_dictation(const speech::TranscriptionOutcome& outcome, const std::string& transcript,
                        bool assistant_offline) {
    std::optional<CleanupOutcome> cleanup;
    const Json settings = store::read_setting_values(*context_.store).json();
    if (cleanup_applies(settings, backend::cloud_available(*context_.store), transcript)) {
      cleanup = run_cleanup_step(context_, transcript, job_.front_app, follow_up_);
    }
    const std::string refined = cleanup ? cleanup->text : transcript;
    const std::string final_text = apply_dictionary(refined, store::read_setting_values(*context_.store).json());

    for (const std::string& line : transcription_summary(outcome, cleanup, transcript, final_text)) {
      util::log_line(line);
    }

    const managers::CapturedAudio& recording = job_.recording;
    const Json item = build_history_item(context_, final_text, recording.samples.size(), recording.sample_rate,
                                         history_extra(cleanup, transcript, final_text));
    // The paste chord goes out first: the history entry, the pages' refresh
    // that `transcription-completed` starts and the store file's save (synced
    // before it replaces the old one) would otherwise stand between the
    // answer and the paste, and grow with the history. The events keep
    // their order; the job ends once the entry is on disk.
    std::optional<Json> appended;
    const auto keep_and_announce = [&] {
      if (appended) return;
      appended = append_history_item(context_, item);
      emit(util::events::kTranscriptionCompleted, Json(final_text));
    };
    try {
      insert_once(final_text, keep_and_announce);
    } catch (...) {
      // A fault in the insertion loses neither the entry nor the event.
      keep_and_announce();
      store_history_item(context_, *appended);
      throw;
    }
    keep_and_announce();
    store_history_item(context_, *appended);
    // A wake-phrase command typed because the assistant could not be reached:
    // the user is told so in the pill, which hides itself after 2 s.
    if (assistant_offline) {
      overlay::show_overlay_message(context_.app, std::string(kAssistantOfflineMessage));
    } else {
      overlay::hide_overlay(context_.app);
    }
  }

  // {originalText} only when a cleanup model really changed the transcript.
  static Json history_extra(const std::optional<CleanupOutcome>& cleanup, const std::string& transcript,
                            const std::string& final_text) {
    if (!cleanup || !cleanup->model || cleanup->fallback) return Json(nullptr);
    if (transcript.empty() || transcript == util::trim_white_space(cleanup->text) ||
        transcript == util::trim_white_space(final_text)) {
      return Json(nullptr);
    }
    return Json{{"originalText", transcript}};
  }

  // A load, then a store: jobs never overlap, so no compare-and-swap is needed.
  // `before_events` runs first, or once the paste chord is out.
  void insert_once(const std::string& final_text, const std::function<void()>& before_events) {
    if (job_.last_inserted_id) {
      if (job_.last_inserted_id->load() == job_.recording_id) return before_events();
      job_.last_inserted_id->store(job_.recording_id);
    }
    if (job_.trigger == "manual") {
      before_events();
      (void)copy_text_to_clipboard(context_, final_text);
    } else {
      insert_pipeline_text(context_, final_text, preparation_ ? &*preparation_ : nullptr, before_events);
    }
  }

  void report_empty(std::string_view message) {
    if (!follow_up_) overlay::show_overlay_error(context_.app, std::string(kNoSpeechOverlay));
    const managers::CapturedAudio& recording = job_.recording;
    emit(util::events::kTranscriptionEmpty,
         Json{{"reason", "no-speech-detected"},
              {"message", message},
              {"microphoneName", recording.microphone_name ? Json(*recording.microphone_name) : Json(nullptr)},
              {"sampleRate", recording.sample_rate}});
    if (follow_up_) restore_card_or_show(std::string(kNoSpeechOverlay));
  }

  void report_failure(const std::string& error) {
    const std::string overlay_text = overlay_text_for_error(error);
    if (!follow_up_) overlay::show_overlay_error(context_.app, overlay_text);
    emit(util::events::kProcessingError, Json(error));
    if (follow_up_) restore_card_or_show(overlay_text);
  }

  // In follow-up mode the answer card comes back; when it was closed while
  // the job ran, the error pill replaces the "transcribing" state instead.
  void restore_card_or_show(const std::string& overlay_text) {
    if (!overlay::restore_assistant_answer(context_.app)) overlay::show_overlay_error(context_.app, overlay_text);
  }

  void emit(std::string_view event, const Json& payload) const { util::emit_event(emit_, event, payload); }

  const PipelineContext& context_;
  const managers::ProcessingJob& job_;
  util::EventSink emit_;
  bool follow_up_ = false;
  std::optional<PastePreparation> preparation_;
};

}  // namespace

void process_recording(const PipelineContext& context, const managers::ProcessingJob& job) {
  Job run(context, job);
  try {
    run.run();
  } catch (const std::exception& error) {
    run.report_fault(error.what());
  } catch (...) {
    run.report_fault("unknown error");
  }
}

}  // namespace talvero::pipeline
