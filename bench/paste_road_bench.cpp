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
#include "figures.h"

namespace talvero::testing {

namespace {

using talvero::bench::median;
using talvero::bench::ms;

using Clock = std::chrono::steady_clock;
using util::Json;

constexpr unsigned kLeftControlKeycode = 37;
constexpr unsigned kVKeycode = 55;
constexpr const char* kTranscript = "Pasted by the bench.";

int runs_wanted() {
  const char* wanted = std::getenv("TALVERO_BENCH_RUNS");
  return wanted ? std::max(2, std::atoi(wanted)) : 11;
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

  // When the fake backend had the last upload in full.
  Clock::time_point last_upload_arrival() const {
    auto uploads = backend.requests_to("POST", "/cloud/transcriptions");
    return uploads.empty() ? Clock::time_point{} : uploads.back().received_at;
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
  // Each total split where the upload arrived at the fake backend: before
  // it, ending the capture, encoding and sending; after it, the answer, the
  // application's steps after recognition and the paste.
  std::vector<double> app_upload_ms, app_after_ms, floor_upload_ms, floor_after_ms;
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
    const auto app_upload = last_upload_arrival();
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
    const auto floor_upload = last_upload_arrival();

    std::printf("run %2d: release -> paste %8.1f ms (upload in %6.1f, then %6.1f) | floor %7.1f ms (%6.1f, %6.1f)\n",
                run, ms(dictated->second - released), ms(app_upload - released), ms(dictated->second - app_upload),
                ms(floor_paste->second - started), ms(floor_upload - started), ms(floor_paste->second - floor_upload));
    std::fflush(stdout);
    if (run == 0) continue;
    app_ms.push_back(ms(dictated->second - released));
    floor_ms.push_back(ms(floor_paste->second - started));
    app_upload_ms.push_back(ms(app_upload - released));
    app_after_ms.push_back(ms(dictated->second - app_upload));
    floor_upload_ms.push_back(ms(floor_upload - started));
    floor_after_ms.push_back(ms(floor_paste->second - floor_upload));
  }
  auto print_row = [](const char* what, double measured, double floor) {
    std::printf("%-34s app %7.1f ms, floor %7.1f ms, ratio %.2fx\n", what, measured, floor,
                floor > 0 ? measured / floor : 0.0);
  };
  std::printf("%zu runs (medians):\n", app_ms.size());
  print_row("release -> paste", median(app_ms), median(floor_ms));
  print_row("  release -> upload arrived", median(app_upload_ms), median(floor_upload_ms));
  print_row("  upload arrived -> paste", median(app_after_ms), median(floor_after_ms));
}

}  // namespace talvero::testing
