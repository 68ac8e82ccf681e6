/*
 * Decides where a finished transcript goes and runs the chosen flow to its end before returning.
 * The wake phrase is tested first, then the open command, then whether the cloud is available, and
 * only after that the flows that ask the backend. Each step relies on the ones before it, so
 * moving one changes which utterances are dictated. The flows return no result, so the caller
 * learns only whether the utterance was taken or is to be dictated.
 */
#include "pipeline/assistant/assistant_routing.h"

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

#include "backend/auth_state.h"
#include "managers/recording_stop.h"
#include "overlay/overlay_states.h"
#include "pipeline/assistant/general_question.h"
#include "pipeline/assistant/language_names.h"
#include "pipeline/applications/open_application.h"
#include "pipeline/screenshot/screenshot_question.h"
#include "pipeline/assistant/selection_rewrite.h"
#include "pipeline/assistant/trigger_phrases.h"
#include "store/setting_values.h"
#include "util/log.h"
#include "util/page_events.h"
#include "util/unicode.h"

namespace talvero::pipeline {

using util::Json;

namespace {

// Searched for anywhere in the lower-cased command, so "please clear the screenshot now" matches
// too. The entries must themselves be lower-case, or they could never be found.
constexpr std::array<std::string_view, 5> kClearScreenshotPhrases = {
    "forget the screenshot", "forget screenshot", "clear the screenshot", "clear screenshot",
    "stop using the screenshot"};

struct Triggers {
  std::string wake;
  std::string edit;
  std::string screenshot;
  std::string open;
};

// A trigger setting counts when it is a text that is not blank; it is used trimmed.
std::string trigger(const Json& settings, const char* key, std::string_view fallback) {
  // A missing group of triggers, or one that is not an object, gives the fallback just as a
  // missing single phrase does.
  auto triggers = settings.find("assistantTriggers");
  if (triggers == settings.end() || !triggers->is_object()) return std::string(fallback);
  auto value = triggers->find(key);
  if (value == triggers->end() || !value->is_string() || util::is_blank(value->get_ref<const std::string&>())) {
    return std::string(fallback);
  }
  return util::trim_white_space(value->get_ref<const std::string&>());
}

Triggers read_triggers(const Json& settings) {
  return Triggers{trigger(settings, "wakePhrase", "Hey Orvel"), trigger(settings, "editPhrase", "edit this"),
                  trigger(settings, "screenshotPhrase", "look at this"), trigger(settings, "openPhrase", "open")};
}

// Under 2 s: the whole-second part of the duration is at most 1.
bool is_short_recording(std::size_t sample_count, std::uint32_t sample_rate) {
  auto duration = managers::recording_duration(sample_count, sample_rate, std::nullopt);
  // The cast cuts off the fraction: 1.9 s counts as 1 and is short, 2.0 s counts as 2 and is not.
  return std::chrono::duration_cast<std::chrono::seconds>(duration).count() <= 1;
}

Json language_setting(const Json& settings) {
  auto found = settings.find("language");
  // A missing setting becomes a JSON null, which language_display_name answers with "English".
  return found == settings.end() ? Json() : *found;
}

bool asks_to_forget_screenshot(const std::string& command) {
  const std::string lowered = util::to_lower_full(util::trim_white_space(command));
  for (std::string_view phrase : kClearScreenshotPhrases) {
    if (lowered.find(phrase) != std::string::npos) return true;
  }
  return false;
}

// Works offline: it needs nothing of the backend.
void open_named_application(const PipelineContext& context, const std::string& name) {
  util::log_line("[hey-orvel-open] Opening application: " + util::escape_newlines(name));
  // On success the pill shows the matched application's name, on failure the name as it was
  // spoken. An application that was not found and one that would not start therefore read the
  // same.
  auto opened = open_application_by_name(context, name);
  // The failure's own text is not shown: the pill has room for the name only.
  const std::string message = opened ? "Opening " + opened.value() : name + " not found";
  (void)context.app.emit(util::events::kTextInserted, nullptr);
  overlay::show_overlay_message(context.app, message);
}

}  // namespace

RoutingDecision route_utterance(const PipelineContext& context, const std::string& transcript,
                                const managers::Conversation& conversation,
                                const managers::ScreenshotCell& screenshot, std::size_t sample_count,
                                std::uint32_t sample_rate, bool follow_up) {
  const Json settings = store::read_setting_values(*context.store).json();
  const Triggers triggers = read_triggers(settings);

  std::string command;
  // None and an empty text mean different things here: none is an utterance without the wake
  // phrase, empty is the wake phrase with nothing after it.
  const std::optional<std::string> woken = match_wake_phrase(transcript, triggers.wake);
  if (woken) {
    command = *woken;
    if (command.empty()) {
      // A short bare wake phrase is dictated as it was spoken, without the offline flag. A longer
      // one gets a greeting as its command and goes on through the checks below like a spoken
      // command.
      if (is_short_recording(sample_count, sample_rate)) return RoutedAsDictation{transcript};
      command = "Greet the user briefly in " + language_display_name(language_setting(settings)) + ".";
    }
    // This stands before the cloud check so that opening works offline. It is also inside the
    // wake-phrase branch, so a follow-up without the wake phrase does not open an application.
    if (auto name = match_open_command(command, triggers.open)) {
      open_named_application(context, *name);
      return RoutedToAssistant{};
    }
  }

  // The flag is set only if the wake phrase was heard; a follow-up without it is dictated offline
  // with the flag false.
  if (!backend::cloud_available(*context.store)) return RoutedAsDictation{transcript, woken.has_value()};
  if (!woken) {
    if (!follow_up) return RoutedAsDictation{transcript};
    // A follow-up has no phrase to cut off, so the whole transcript is the command.
    command = transcript;
  }

  const std::size_t n = sample_count;
  // The first match wins. Forgetting is tested before the screenshot phrase, so a command that
  // contains both clears the context instead of asking about a screenshot. A screenshot already
  // held is tested after the explicit phrases: it claims whatever command they leave over, and the
  // general question is reached only when none is held.
  if (asks_to_forget_screenshot(command)) {
    managers::clear_screenshot_context(screenshot);
    report_screenshot_cleared(context, command, conversation, n, sample_rate);
  } else if (auto request = match_screenshot_request(command, triggers.screenshot)) {
    answer_screenshot_question(context, *request, transcript, conversation, screenshot, n, sample_rate);
  } else if (auto instructions = strip_trigger_phrase(command, triggers.edit)) {
    improve_selected_text(context, *instructions, transcript);
  } else if (managers::has_screenshot_context(screenshot)) {
    answer_screenshot_follow_up(context, command, transcript, conversation, screenshot, n, sample_rate);
  } else {
    answer_general_question(context, command, transcript, conversation, n, sample_rate);
  }
  return RoutedToAssistant{};
}

}  // namespace talvero::pipeline
