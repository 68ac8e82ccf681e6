#pragma once
// Every event name the native side sends to the pages, in one list. The
// front end's subscription table (frontend/src/native/events.ts) names the
// same page events; a test keeps the two equal.

#include <array>
#include <string_view>

namespace talvero::util::events {

// ---- to the main pages
inline constexpr std::string_view kRecordingPreparing = "recording-preparing";
inline constexpr std::string_view kRecordingStarted = "recording-started";
inline constexpr std::string_view kRecordingStopped = "recording-stopped";
inline constexpr std::string_view kRecordingError = "recording-error";
inline constexpr std::string_view kRecordingSpeechState = "recording-speech-state";
inline constexpr std::string_view kTranscriptionStarted = "transcription-started";
inline constexpr std::string_view kTranscriptionEmpty = "transcription-empty";
inline constexpr std::string_view kTranscriptionCompleted = "transcription-completed";
inline constexpr std::string_view kProcessingError = "processing-error";
inline constexpr std::string_view kAiCleanupStarted = "ai-cleanup-started";
inline constexpr std::string_view kAiCleanupCompleted = "ai-cleanup-completed";
inline constexpr std::string_view kAiCleanupError = "ai-cleanup-error";
inline constexpr std::string_view kAssistantAnswerStarted = "assistant-answer-started";
inline constexpr std::string_view kAssistantAnswerCompleted = "assistant-answer-completed";
inline constexpr std::string_view kAssistantAnswerError = "assistant-answer-error";
inline constexpr std::string_view kTextInserted = "text-inserted";
inline constexpr std::string_view kTextCopiedToClipboard = "text-copied-to-clipboard";
inline constexpr std::string_view kAuthStateChanged = "auth-state-changed";
inline constexpr std::string_view kUpdaterStatus = "updater-status";
inline constexpr std::string_view kFnKeyEvent = "fn-key-event";
inline constexpr std::string_view kShortcutKeysEvent = "shortcut-keys-event";
inline constexpr std::string_view kOptionKeyWarning = "option-key-warning";
inline constexpr std::string_view kParakeetDownloadProgress = "parakeet:download-progress";
inline constexpr std::string_view kCanaryDownloadProgress = "canary:download-progress";
// The sound system's microphones or its default input changed, or it answers
// again after it did not: the pages list them and ask for their status again.
inline constexpr std::string_view kMicrophonesChanged = "microphones-changed";

// ---- listened to only by the overlay page
inline constexpr std::string_view kShowOverlay = "show-overlay";
inline constexpr std::string_view kHideOverlay = "hide-overlay";
inline constexpr std::string_view kMicLevel = "mic-level";  // to the overlay window alone
inline constexpr std::string_view kOverlayError = "overlay-error";
inline constexpr std::string_view kOverlayMessage = "overlay-message";
inline constexpr std::string_view kAssistantAnswer = "assistant-answer";
inline constexpr std::string_view kAssistantFooterState = "assistant-footer-state";

inline constexpr std::array kPageEvents = {
    kRecordingPreparing,
    kRecordingStarted,
    kRecordingStopped,
    kRecordingError,
    kRecordingSpeechState,
    kTranscriptionStarted,
    kTranscriptionEmpty,
    kTranscriptionCompleted,
    kProcessingError,
    kAiCleanupStarted,
    kAiCleanupCompleted,
    kAiCleanupError,
    kAssistantAnswerStarted,
    kAssistantAnswerCompleted,
    kAssistantAnswerError,
    kTextInserted,
    kTextCopiedToClipboard,
    kAuthStateChanged,
    kUpdaterStatus,
    kFnKeyEvent,
    kShortcutKeysEvent,
    kOptionKeyWarning,
    kParakeetDownloadProgress,
    kCanaryDownloadProgress,
    kMicrophonesChanged,
};

inline constexpr std::array kOverlayEvents = {
    kShowOverlay, kHideOverlay, kMicLevel, kOverlayError, kOverlayMessage, kAssistantAnswer, kAssistantFooterState,
};

}  // namespace talvero::util::events
