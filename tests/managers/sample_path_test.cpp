/*
 * Feeds raw buffers to the audio callback by hand, without a device, and checks the stored mono
 * samples, the level and the speech events. The fixture builds the callback's whole state with a
 * manual clock and collects what it emits, so a test sets the channels or the recording flag
 * before feeding and reads the results after.
 */
#include "managers/sample_path.h"
#include "util/page_events.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

namespace talvero::managers {
namespace {

using platform::SampleFormat;

// Signed values are divided by half their range, and unsigned ones are shifted down by 32768
// first. The largest unsigned value becomes 32767 / 32768, so it stays just below 1.
TEST(SampleConversion, IntegerFormatsMapToUnitRange) {
  EXPECT_EQ(sample_to_f32(std::int16_t{-32768}), -1.0f);
  EXPECT_EQ(sample_to_f32(std::uint16_t{0}), -1.0f);
  EXPECT_EQ(sample_to_f32(std::uint16_t{32768}), 0.0f);
  EXPECT_EQ(sample_to_f32(std::uint16_t{65535}), 32767.0f / 32768.0f);
  EXPECT_EQ(sample_to_f32(std::numeric_limits<std::int32_t>::min()), -1.0f);
}

struct SamplePathTest : ::testing::Test {
  std::shared_ptr<util::ManualClock> clock = std::make_shared<util::ManualClock>();
  std::mutex events_mutex;
  std::vector<std::pair<std::string, util::Json>> events;
  std::optional<util::Receiver<Chunk>> meter;
  InputCallbackState state;

  void SetUp() override {
    auto [sender, receiver] = util::make_channel<Chunk>(kLevelMeterQueueChunks);
    // Keeps the receiving end of the channel alive. No test reads from it, so the chunks stay in
    // the queue.
    meter.emplace(std::move(receiver));
    state.is_recording = std::make_shared<std::atomic<bool>>(true);
    state.level = std::make_shared<std::atomic<float>>(0.0f);
    state.samples = std::make_shared<util::Cell<std::vector<float>>>();
    state.level_meter_sender = std::move(sender);
    state.clock = clock;
    // Counts the first interval from the setup, so a buffer at 0 ms is not checked yet.
    state.last_speech_check = clock->steady_now();
    state.emit = [this](std::string_view name, const util::Json& payload) {
      std::lock_guard lock(events_mutex);
      events.emplace_back(std::string(name), payload);
    };
  }

  // Passes the samples as one channel, which is the state's default.
  void feed(std::vector<float> samples) { on_input_data(state, SampleFormat::F32, samples.data(), samples.size()); }
  std::vector<float> recorded() { return state.samples->with([](auto& s) { return s; }); }
  std::vector<bool> speech_events() {
    std::vector<bool> out;
    for (auto& [name, payload] : events)
      if (name == util::events::kRecordingSpeechState) out.push_back(payload["speechDetected"].get<bool>());
    return out;
  }
};

TEST_F(SamplePathTest, StereoDropsTrailingPartialFrame) {
  state.channels = 2;
  // The pairs are averaged: (16384 + 0) / 2 is 8192, which gives 0.25, and the second pair gives
  // -1. The fifth sample has no partner and is dropped.
  std::vector<std::int16_t> raw{16384, 0, -32768, -32768, 1000};
  on_input_data(state, SampleFormat::I16, raw.data(), raw.size());
  EXPECT_EQ(recorded(), (std::vector<float>{0.25f, -1.0f}));
}

TEST_F(SamplePathTest, LevelIsCappedAtOne) {
  feed({3.0f, -3.0f});
  EXPECT_EQ(state.level->load(), 1.0f);
}

TEST_F(SamplePathTest, NothingChangesWhileNotRecording) {
  state.is_recording->store(false);
  feed({0.5f, 0.5f});
  EXPECT_TRUE(recorded().empty());
  EXPECT_EQ(state.level->load(), 0.0f);
}

// Buffers arrive at 0, 59, 60, 120, 140 and 180 ms. Checks fall at 60, 120 and 180, each counted
// from the last check.
TEST_F(SamplePathTest, SpeechIsCheckedEvery60MsAndSentOnChange) {
  feed(std::vector<float>(480, 0.1f));  // at 0 ms: no check yet
  clock->advance(std::chrono::milliseconds(59));
  feed(std::vector<float>(480, 0.1f));
  EXPECT_TRUE(speech_events().empty());
  clock->advance(std::chrono::milliseconds(1));
  feed(std::vector<float>(480, 0.1f));  // 60 ms: speech
  clock->advance(std::chrono::milliseconds(60));
  feed(std::vector<float>(480, 0.1f));  // still speech: no event
  clock->advance(std::chrono::milliseconds(20));
  feed(std::vector<float>(480, 0.0f));  // a dip between checks: not looked at
  clock->advance(std::chrono::milliseconds(40));
  feed({0.015f});  // a level of exactly the threshold: no speech
  EXPECT_EQ(speech_events(), (std::vector<bool>{true, false}));
}

TEST_F(SamplePathTest, FullMeterQueueNeverBlocks) {
  // A send that waited for room in the full queue would hang here. Chunks for the meter may be
  // lost, recorded samples may not.
  for (int i = 0; i < 20; ++i) feed({0.1f});
  EXPECT_EQ(recorded().size(), 20u);
}

TEST_F(SamplePathTest, StreamErrorIsPrefixed) {
  on_stream_error(state.emit, platform::audio_error::device_not_available());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, util::events::kRecordingError);
  EXPECT_EQ(events[0].second,
            "Microphone stream error: The requested device is no longer available. For example, it has been unplugged.");
}

}  // namespace
}  // namespace talvero::managers
