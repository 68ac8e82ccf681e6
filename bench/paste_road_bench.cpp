// Release -> paste on a private desktop: the built application signed in
// against the fake backend, speech played into the microphone while Right
// Control is held, then the time from the XTest release of the key to the
// text change in the field of another process. The floor, in a process of its
// own (paste_floor) right after each dictation, does the same by the shortest
// route: it notices the press and release of another key (Pause, which the
// application ignores) through XInput2 while the same speech plays, stops
// its PortAudio capture of the same device, encodes the WAV, sends the same
// multipart POST to the same fake backend, owns the clipboard and posts
// Ctrl+V through XTest. Both are timed from the release to the text change.
// Once with 0 and once with 10,000 history items; medians over the runs, the
// first dropped.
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

#include <fstream>

#include "bench_store.h"
#include "desktop/road/child_process.h"
#include "desktop/road/road_fixture.h"
#include "figures.h"

namespace talvero::testing {

namespace {

using talvero::bench::median;
using talvero::bench::ms;

using Clock = std::chrono::steady_clock;
using util::Json;

constexpr unsigned kPauseKeycode = 127;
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

  // The floor's command line: the key, the backend, and the parts of the
  // application's last upload other than its audio.
  std::vector<std::string> floor_command() const {
    std::vector<std::string> command{TALVERO_BENCH_PASTE_FLOOR, std::to_string(kPauseKeycode),
                                     backend.base_url() + "/cloud/transcriptions", "road-access"};
    auto uploads = backend.requests_to("POST", "/cloud/transcriptions");
    if (uploads.empty()) return {};
    std::vector<std::string> text_parts;
    for (const auto& part : uploads.back().parts) {
      if (part.name == "file") {
        command.push_back(part.filename);
        command.push_back(part.content_type);
      } else {
        text_parts.push_back(part.name);
        text_parts.push_back(part.content);
      }
    }
    command.insert(command.end(), text_parts.begin(), text_parts.end());
    return command;
  }

  void measure(int history_items);
};

void PasteRoadBench::measure(int history_items) {
  backend.answer("POST", "/cloud/transcriptions",
                 FakeAnswer(200, Json{{"text", kTranscript}, {"model", "whisper-large-v3-turbo"}}.dump()));
  ASSERT_NO_FATAL_FAILURE(write_store([](Json& settings) { settings["transcriptionMode"] = "remote"; }));
  {
    std::ifstream in(data_dir() / "config.json");
    Json record = Json::parse(in);
    record["transcriptionHistory"] = bench::bench_history(history_items);
    std::ofstream(data_dir() / "config.json") << record.dump();
  }
  ASSERT_NO_FATAL_FAILURE(start_app());
  ASSERT_NO_FATAL_FAILURE(start_helper());

  const std::string pasted = std::string(kTranscript) + " ";
  std::string field;
  std::vector<double> app_ms, floor_ms;
  // Each total split where the upload arrived at the fake backend: before
  // it, noticing the release, ending the capture, encoding and sending; after
  // it, the answer, the steps after recognition and the paste.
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

    const auto command = floor_command();
    ASSERT_FALSE(command.empty());
    auto floor = ChildProcess::start(command);
    ASSERT_TRUE(floor);
    auto said = [&](const char* word) {
      return floor->wait_for_line([&](const std::string& line) { return line == word; }, kDeadline).has_value();
    };
    ASSERT_TRUE(said("ready")) << floor->output();
    desktop->press(kPauseKeycode);
    ASSERT_TRUE(said("recording")) << floor->output();
    ASSERT_NO_FATAL_FAILURE(play(speech_wav()));
    hold_past_the_end();
    const auto floor_released = Clock::now();
    desktop->release(kPauseKeycode);
    auto floor_paste = wait_for_paste(field, {pasted});
    ASSERT_TRUE(floor_paste) << helper->output() << floor->output();
    field = floor_paste->first;
    const auto floor_upload = last_upload_arrival();
    floor.reset();

    std::printf("%5d items, run %2d: release -> paste %7.1f ms (upload in %6.1f, then %6.1f) | floor %7.1f ms "
                "(%6.1f, %6.1f)\n",
                history_items, run, ms(dictated->second - released), ms(app_upload - released),
                ms(dictated->second - app_upload), ms(floor_paste->second - floor_released),
                ms(floor_upload - floor_released), ms(floor_paste->second - floor_upload));
    std::fflush(stdout);
    if (run == 0) continue;
    app_ms.push_back(ms(dictated->second - released));
    floor_ms.push_back(ms(floor_paste->second - floor_released));
    app_upload_ms.push_back(ms(app_upload - released));
    app_after_ms.push_back(ms(dictated->second - app_upload));
    floor_upload_ms.push_back(ms(floor_upload - floor_released));
    floor_after_ms.push_back(ms(floor_paste->second - floor_upload));
  }
  auto print_row = [](const std::string& what, double measured, double floor, const char* target) {
    std::printf("%-44s app %7.1f ms, floor %7.1f ms, ratio %.2fx, target %s\n", what.c_str(), measured, floor,
                floor > 0 ? measured / floor : 0.0, target);
  };
  const std::string items = history_items == 0 ? "0 items" : "10,000 items";
  std::printf("%zu runs (medians), %s:\n", app_ms.size(), items.c_str());
  print_row("release -> text in another app's field, " + items, median(app_ms), median(floor_ms),
            history_items == 0 ? "<= 1.2x" : "<= 1.3x");
  print_row("  release -> upload arrived", median(app_upload_ms), median(floor_upload_ms), "-");
  print_row("  upload arrived -> text in the field", median(app_after_ms), median(floor_after_ms), "-");
}

TEST_F(PasteRoadBench, ReleaseToPasteWithNoHistory) { measure(0); }

TEST_F(PasteRoadBench, ReleaseToPasteWithTenThousandItems) { measure(10000); }

}  // namespace talvero::testing
