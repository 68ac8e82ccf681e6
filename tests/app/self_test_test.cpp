// The recording self-test's timeline with its waits injected: the lines it
// prints and how the process ends, on the fake microphone.

#include "app/self_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "app/fake_microphone_harness.h"
#include "managers/recording_stop.h"

namespace talvero::app {
namespace {

using std::chrono::milliseconds;

// Anything that does not parse whole falls back to 1200, while "0" is a valid hold. The last two
// cases sit at the limit of 64 bits: 18446744073709551615 still fits, and one more overflows and
// gives 1200.
TEST(SelfTestHold, ReadsAnOptionalPlusAndDigitsOnly) {
  struct Case {
    const char* value;
    std::uint64_t expected;
  };
  const Case cases[] = {{"+250", 250},  {"0", 0},       {"1200", 1200}, {"-5", 1200},
                        {"1.5", 1200},  {"", 1200},     {"+", 1200},    {" 1", 1200},
                        {"18446744073709551615", 18446744073709551615u}, {"18446744073709551616", 1200}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(parse_hold_ms(value), expected) << value;
  EXPECT_EQ(parse_hold_ms(nullptr), 1200u);
}

class SelfTest : public testing::FakeMicrophoneHarness {
 protected:
  // The services must be managed before start(). The variables are cleared because a build machine
  // may set CI itself, which would end runs that are meant to go on.
  void SetUp() override {
    AppHarness::SetUp();
    manage_recording_services();
    start();
    unsetenv("CI");
    unsetenv("TLV_SELF_TEST_RECORDING_EXIT");
  }
  void TearDown() override {
    unsetenv("CI");
    unsetenv("TLV_SELF_TEST_RECORDING_EXIT");
    // Queued jobs read the store, so they have to finish before the base class frees it. The
    // variables above are cleared because the environment is shared by the whole test process.
    finish_processing();
    AppHarness::TearDown();
  }
  void sign_in_for_remote() {
    sign_in();
    state->store->record.with([](store::StoredAppData& record) { record.settings["transcriptionMode"] = "remote"; });
  }

  // Runs the test on this thread; each wait is recorded, and the hold feeds
  // the microphone a second of sound (or runs `during_hold` instead).
  std::vector<std::string> run(std::uint64_t hold_ms, std::function<void()> during_hold = {}) {
    auto wait = [&](milliseconds duration) {
      waits.push_back(duration.count());
      // The waits come as 1000, 350, the hold, 1000, so the third is the hold. With a hold of 0
      // that wait is skipped and the third is the final 1000, which must not feed any sound.
      if (waits.size() != 3 || hold_ms == 0) return;
      if (during_hold) return during_hold();
      // These 48000 samples are the count that the "recording stopped" line reports in the
      // completed run.
      if (auto stream = host->last_stream()) stream->deliver_f32(std::vector<float>(48000, 0.1f));
      app.backend->manual_clock()->advance(std::chrono::seconds(1));
    };
    ::testing::internal::CaptureStderr();
    run_recording_self_test(app.handle(), hold_ms, wait);
    std::string err = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Splits the captured text at its newlines and keeps the self-test's own lines, as other code
    // may write to stderr too. Text after the last newline is dropped.
    for (std::size_t end; (end = err.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string line = err.substr(at, end - at);
      if (line.rfind("[self-test]", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  std::vector<long> waits;
};

TEST_F(SelfTest, ARefusedStartEndsWithOne) {
  // Nobody is signed in, so the start is refused after the first wait and the later waits never
  // come.
  auto lines = run(500);
  EXPECT_EQ(lines, (std::vector<std::string>{"[self-test] starting recording",
                                             "[self-test] recording start failed: Sign in to use Talvero."}));
  EXPECT_EQ(waits, std::vector<long>{1000});
  EXPECT_EQ(app.wait_for_end(), 1);
}

TEST_F(SelfTest, ACompletedRunUnderCiEndsWithZero) {
  sign_in_for_remote();
  setenv("CI", "true", 1);
  auto lines = run(500);
  // Stops the test on a wrong count, since the lines are read by index below.
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "[self-test] starting recording");
  EXPECT_EQ(lines[1], "[self-test] recording start returned ok");
  // The position may be negative, hence the optional minus signs; the size may not.
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(\[self-test\] overlay window exists visible=true position=-?\d+,-?\d+ size=\d+x\d+)")))
      << lines[2];
  EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(\[self-test\] mic level events=\d+ nonzero=\d+ max=\d+\.\d{3})")))
      << lines[3];
  EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(\[self-test\] recording stopped samples=48000 sample_rate=\d+ mic=.+)")))
      << lines[4];
  EXPECT_EQ(waits, (std::vector<long>{1000, 350, 500, 1000}));
  EXPECT_EQ(app.wait_for_end(), 0);
}

// Only CI "true" or EXIT "1" end the run; anything else leaves it running.
TEST_F(SelfTest, OtherExitValuesKeepTheApplicationRunning) {
  sign_in_for_remote();
  // Both values are near misses: CI is compared with its case, and the other variable takes "1"
  // and not "true".
  setenv("CI", "TRUE", 1);
  setenv("TLV_SELF_TEST_RECORDING_EXIT", "true", 1);
  auto lines = run(0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            "[self-test] completed; leaving app running. Set TLV_SELF_TEST_RECORDING_EXIT=1 to exit automatically.");
  EXPECT_EQ(waits, (std::vector<long>{1000, 350, 1000})) << "a hold of 0 waits not at all";
  EXPECT_FALSE(app.backend->exit_code());
}

// The user stops the recording during the hold; with EXIT=1 the run still ends with 0.
TEST_F(SelfTest, AStopThatFindsNoRecordingIsReported) {
  sign_in_for_remote();
  setenv("TLV_SELF_TEST_RECORDING_EXIT", "1", 1);
  // The callback stops the recording in the middle of the hold, so the self-test's own stop
  // afterwards finds nothing to stop.
  auto lines = run(500, [&] {
    auto stopped = managers::stop_recording_session(app.handle(), *audio_manager);
    ASSERT_TRUE(stopped);
  });
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[4], "[self-test] stop returned no active recording");
  EXPECT_EQ(app.wait_for_end(), 0);
}

}  // namespace
}  // namespace talvero::app
