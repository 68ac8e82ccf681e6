#pragma once
// The page events of a recording and where they are sent. A sink that is
// empty drops them; a failure to send is never reported back.

#include <functional>
#include <string_view>

#include "framework/app_handle.h"
#include "util/json.h"

namespace talvero::managers {

using EventSink = std::function<void(std::string_view event, const util::Json& payload)>;

inline constexpr std::string_view kRecordingPreparing = "recording-preparing";
inline constexpr std::string_view kRecordingStarted = "recording-started";
inline constexpr std::string_view kRecordingSpeechState = "recording-speech-state";
inline constexpr std::string_view kRecordingError = "recording-error";
inline constexpr std::string_view kRecordingStopped = "recording-stopped";
inline constexpr std::string_view kTranscriptionEmpty = "transcription-empty";
inline constexpr std::string_view kMicLevel = "mic-level";

// Every event to every page of the running application.
inline EventSink app_event_sink(framework::AppHandle app) {
  return [app = std::move(app)](std::string_view event, const util::Json& payload) {
    if (app) (void)app.emit(event, payload);
  };
}

inline void emit_event(const EventSink& sink, std::string_view event, const util::Json& payload) {
  if (sink) sink(event, payload);
}

}  // namespace talvero::managers
