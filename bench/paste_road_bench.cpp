// Release -> paste on a private desktop: the built application signed in
// against the fake backend, speech played into the microphone while Right
// Control is held, then the time from the XTest release of the key to the
// text change in the field of another process. The floor, measured in the
// same run right after each dictation: the application's own upload sent
// again to the same fake backend, then Ctrl+V posted through XTest into the
// same field until its text changes (the paste goes through the clipboard
// of another process, the application's). Medians over the runs, the first
// dropped.
//
// It holds the single-instance socket and needs the private desktop, keyring
// and sound server of the road test; run it through the same wrappers (see
// bench/README.md). A gtest program on the tests' main (scratch home);
// TALVERO_BENCH_RUNS sets the number of runs (default 11).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "backend/http_transport.h"
#include "desktop/road/road_fixture.h"

namespace talvero::testing {

namespace {

using Clock = std::chrono::steady_clock;
using util::Json;

constexpr unsigned kLeftControlKeycode = 37;
constexpr unsigned kVKeycode = 55;
constexpr const char* kTranscript = "Pasted by the bench.";

int runs_wanted() {
  const char* wanted = std::getenv("TALVERO_BENCH_RUNS");
  return wanted ? std::max(2, std::atoi(wanted)) : 11;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

class PasteRoadBench : public RoadFixture {
 protected:
  // Waits for the field to become `field` followed by one of `added`; answers
  // the new field text and when the line came.
  std::optional<std::pair<std::string, Clock::time_point>> wait_for_paste(const std::string& field,
                                                                           const std::vector<std::string>& added) {
    auto line = helper->wait_for_line(
        [&](const std::string& text) {
          return std::any_of(added.begin(), added.end(),
                             [&](const std::string& tail) { return text == "text:" + field + tail; });
        },
        kDeadline);
    if (!line) return std::nullopt;
    return std::make_pair(line->substr(5), Clock::now());
  }

  // The application's last upload, sent again as it was.
  void upload_again() {
    auto uploads = backend.requests_to("POST", "/cloud/transcriptions");
    ASSERT_FALSE(uploads.empty());
    backend::MultipartBody form;
    for (const auto& part : uploads.back().parts) {
      auto given = [](const std::string& text) { return text.empty() ? std::nullopt : std::optional(text); };
      form.parts.push_back({part.name, part.content, given(part.filename), given(part.content_type)});
    }
    auto answer = backend::send_request(
        backend::api_request(backend::HttpMethod::post, "/cloud/transcriptions").bearer_token("road-access")
            .multipart_body(std::move(form)));
    ASSERT_TRUE(answer.ok());
  }
};

TEST_F(PasteRoadBench, ReleaseToPasteAgainstUploadAndPaste) {
  backend.answer("POST", "/cloud/transcriptions",
                 FakeAnswer(200, Json{{"text", kTranscript}, {"model", "whisper-large-v3-turbo"}}.dump()));
  ASSERT_NO_FATAL_FAILURE(start_for_dictation([](Json& settings) { settings["transcriptionMode"] = "remote"; }));
  // The floor's own upload goes to the same fake.
  setenv("API_BASE_URL", backend.base_url().c_str(), 1);

  const std::string pasted = std::string(kTranscript) + " ";
  std::string field;
  std::vector<double> app_ms;
  std::vector<double> floor_ms;
  const int runs = runs_wanted();
  for (int run = 0; run < runs; ++run) {
    ASSERT_NO_FATAL_FAILURE(hold_shortcut_until_recording());
    ASSERT_NO_FATAL_FAILURE(play(speech_wav()));
    hold_past_the_end();
    const auto released = Clock::now();
    desktop->release(kRightControlKeycode);
    auto dictated = wait_for_paste(field, {pasted});
    ASSERT_TRUE(dictated) << helper->output();
    field = dictated->first;
    // The job's last step hides the pill: the next press must not find it busy.
    ASSERT_TRUE(wait_for_overlay(false));

    const auto started = Clock::now();
    ASSERT_NO_FATAL_FAILURE(upload_again());
    desktop->press(kLeftControlKeycode);
    desktop->tap(kVKeycode);
    desktop->release(kLeftControlKeycode);
    // The clipboard holds the helper's first text again, or still the
    // transcript when the put-back was skipped.
    auto floor_paste = wait_for_paste(field, {"PREV", pasted});
    ASSERT_TRUE(floor_paste) << helper->output();
    field = floor_paste->first;

    std::printf("run %2d: release -> paste %8.1f ms | floor %7.1f ms\n", run, ms(dictated->second - released),
                ms(floor_paste->second - started));
    std::fflush(stdout);
    if (run == 0) continue;
    app_ms.push_back(ms(dictated->second - released));
    floor_ms.push_back(ms(floor_paste->second - started));
  }
  const double measured = median(app_ms);
  const double floor = median(floor_ms);
  std::printf("release -> paste, %zu runs (medians): app %.1f ms, floor %.1f ms, ratio %.2fx\n", app_ms.size(),
              measured, floor, floor > 0 ? measured / floor : 0.0);
}

}  // namespace talvero::testing
