// The pure steps of the pipeline: the error's overlay text, the cleanup gate
// and answer, and the summary lines.
#include <gtest/gtest.h>

#include "pipeline/processing/cleanup_step.h"
#include "pipeline/processing/recognition.h"
#include "pipeline/processing/transcription_summary.h"

namespace talvero::pipeline {
namespace {

using util::Json;

// The search ignores case: "MODEL", "NO AUDIO" and "Only Silence" are all recognised.
TEST(OverlayTextForError, FirstMatchWins) {
  struct Case {
    const char* error;
    const char* text;
  };
  // The second row holds both "Local transcription failed" and "No audio" and gets the model text,
  // so that check has to come before the audio one. "local fallback failed" alone is not enough
  // for it: the third row ends at the general text, as an empty error does.
  const Case cases[] = {
      {"Local model is incomplete. Missing: encoder.onnx", "Install local model"},
      {"Local transcription failed (x); cloud fallback failed (No audio)", "Install local model"},
      {"Cloud transcription failed (y); local fallback failed (z)", "Transcription failed"},
      {"inference error: MODEL broke", "Install local model"},
      {"NO AUDIO samples were captured.", "No audio"},
      {"no speech here", "No speech detected"},
      {"Only Silence", "No speech detected"},
      {"Backend returned 500", "Transcription failed"},
      {"", "Transcription failed"},
  };
  for (const auto& c : cases) EXPECT_EQ(overlay_text_for_error(c.error), c.text) << c.error;
}

// Cleanup needs three things at once: the setting, an available cloud and enough text. Each
// refused row breaks just one of them.
TEST(CleanupApplies, Table) {
  const Json on{{"aiCleanup", {{"enabled", true}}}};
  struct Case {
    const char* name;
    Json settings;
    bool cloud;
    std::string text;
    bool applies;
  };
  // The limit is 15 bytes after trimming. "fourteen bytes" with two spaces on each side is 18
  // bytes long and still refused, while eight accented letters of two bytes each make 16 and pass.
  const Case cases[] = {
      {"15 bytes", on, true, "fifteen bytes!!", true},
      {"14 bytes", on, true, "fourteen bytes", false},
      {"white space does not count", on, true, "  fourteen bytes  ", false},
      {"bytes, not characters", on, true, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true},
      {"cloud unavailable", on, false, "a long enough transcript", false},
      {"disabled", Json{{"aiCleanup", {{"enabled", false}}}}, true, "a long enough transcript", false},
      {"enabled must be JSON true", Json{{"aiCleanup", {{"enabled", "true"}}}}, true, "a long enough transcript",
       false},
      {"no aiCleanup", Json::object(), true, "a long enough transcript", false},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanup_applies(c.settings, c.cloud, c.text), c.applies) << c.name;
}

// Each key has its own default, so a missing or mistyped one costs only that value. Without usable
// cleaned text the transcript comes back, so a poor answer does not lose what was said.
TEST(ReadCleanupAnswer, FallbacksForMissingAndMistypedKeys) {
  const std::string t = "the transcript";
  struct Case {
    const char* name;
    Json answer;
    std::string cleaned;
    bool fallback;
    std::optional<std::string> reason;
    Json processing_time;
    std::optional<std::string> model;
  };
  // Presence decides between the two time keys, not type: "fast" beside a processingTimeMs of 1 is
  // read as "fast". With neither key the time is 0. The cleaned text is trimmed before it is
  // judged, so a value of white space counts as blank.
  const Case cases[] = {
      {"full answer",
       Json{{"cleaned", " Clean. "}, {"cleanup_fallback", true}, {"cleanup_fallback_reason", "empty"},
            {"processing_time", 12}, {"model", "m1"}},
       "Clean.", true, "empty", 12, "m1"},
      {"blank cleaned keeps the transcript", Json{{"cleaned", "  \n"}}, t, false, std::nullopt, 0, std::nullopt},
      {"processingTimeMs when processing_time is missing", Json{{"processingTimeMs", 812}}, t, false, std::nullopt,
       812, std::nullopt},
      {"processing_time of any kind passes", Json{{"processing_time", "fast"}, {"processingTimeMs", 1}}, t, false,
       std::nullopt, "fast", std::nullopt},
      {"mistyped keys", Json{{"cleaned", 5}, {"cleanup_fallback", "yes"}, {"cleanup_fallback_reason", 3},
                             {"model", false}},
       t, false, std::nullopt, 0, std::nullopt},
      {"not an object", Json::array({1}), t, false, std::nullopt, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    CleanupAnswer read = read_cleanup_answer(c.answer, t);
    EXPECT_EQ(read.cleaned, c.cleaned) << c.name;
    EXPECT_EQ(read.fallback, c.fallback) << c.name;
    EXPECT_EQ(read.fallback_reason, c.reason) << c.name;
    EXPECT_EQ(read.processing_time, c.processing_time) << c.name;
    EXPECT_EQ(read.model, c.model) << c.name;
  }
}

TEST(TranscriptionSummary, Lines) {
  // The third field decides the provider line: "cloud" is reported as CloudModel and "local" as
  // LocalModel. The first field is not what gets printed; the texts come from the last two
  // arguments.
  const speech::TranscriptionOutcome cloud{"raw", "whisper", "cloud"};
  const speech::TranscriptionOutcome local{"raw", "parakeet", "local"};
  const std::string p = "[transcription-summary] ";
  // A newline is written as a backslash and an n, so each text stays on one log line and the
  // summary can be read line by line.
  EXPECT_EQ(transcription_summary(local, std::nullopt, "a\nb", "a\nb!"),
            (std::vector<std::string>{p + "Provider: LocalModel", p + "Transcription model: parakeet",
                                      p + "Cleanup: skipped", p + "Original transcription: a\\nb",
                                      p + "Final text: a\\nb!"}));
  // A cleanup without a model counts as skipped.
  EXPECT_EQ(transcription_summary(cloud, CleanupOutcome{"Clean", std::nullopt, true, "x"}, "raw", "Clean")[2],
            p + "Cleanup: skipped");
  // With a cleanup model the label of the last line changes from "Final text" to "AI-refined
  // text".
  EXPECT_EQ(transcription_summary(cloud, CleanupOutcome{"Clean", "llama", false, std::nullopt}, "raw", "Clean"),
            (std::vector<std::string>{p + "Provider: CloudModel", p + "Transcription model: whisper",
                                      p + "Cleanup model: llama", p + "Original transcription: raw",
                                      p + "AI-refined text: Clean"}));
  // The notice is an extra line after the cleanup model, at index 3, which makes six lines instead
  // of five. Without a reason the sentence says "invalid".
  auto fallback = transcription_summary(cloud, CleanupOutcome{"raw", "llama", true, std::nullopt}, "raw", "raw");
  // ASSERT_EQ, because the next check reads an element that a shorter list would not have.
  ASSERT_EQ(fallback.size(), 6u);
  EXPECT_EQ(fallback[3], p + "!!! CLEANUP FALLBACK USED: raw transcript was kept because cleanup output was invalid !!!");
  // A given reason goes into the sentence as it stands, here "empty" in the place of "invalid".
  EXPECT_EQ(transcription_summary(cloud, CleanupOutcome{"raw", "llama", true, "empty"}, "raw", "raw")[3],
            p + "!!! CLEANUP FALLBACK USED: raw transcript was kept because cleanup output was empty !!!");
}

}  // namespace
}  // namespace talvero::pipeline
