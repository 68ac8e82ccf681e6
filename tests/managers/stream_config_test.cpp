/*
 * Checks which of a device's supported ranges is chosen for capturing at the default sample rate.
 * Each case passes its ranges to one call and compares format, channels and rate with the expected
 * choice.
 */
#include <gtest/gtest.h>

#include "managers/capture_thread.h"

namespace talvero::managers {
namespace {

using platform::InputConfig;
using platform::SampleFormat;
using platform::SupportedInputRange;

struct ConfigCase {
  const char* name;
  std::vector<SupportedInputRange> ranges;
  SampleFormat format;
  std::uint16_t channels;
};

class StreamConfigChoice : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(StreamConfigChoice, PrefersTheBestConvertibleFormatAtTheDefaultRate) {
  // The default has a format that ranks below the ones expected from a match, so a result of I8
  // shows that no range was taken.
  InputConfig default_config{1, 48000, SampleFormat::I8};
  auto chosen = choose_stream_config(default_config, GetParam().ranges);
  EXPECT_EQ(chosen.format, GetParam().format);
  EXPECT_EQ(chosen.channels, GetParam().channels);
  EXPECT_EQ(chosen.sample_rate, 48000u);
}

// The format decides before the channel count: F32 with one channel beats I16 with two, and equal
// formats keep the listed order. Range limits are inclusive, so 44100 to 48000 fits. A range
// ending at 44100 does not, and the default is returned unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamConfigChoice,
    ::testing::Values(
        ConfigCase{"F32OverI16", {{2, 48000, 48000, SampleFormat::I16}, {1, 8000, 96000, SampleFormat::F32}},
                   SampleFormat::F32, 1},
        ConfigCase{"I16OverI32", {{2, 48000, 48000, SampleFormat::I32}, {2, 48000, 48000, SampleFormat::I16}},
                   SampleFormat::I16, 2},
        ConfigCase{"OnlyU16", {{2, 44100, 48000, SampleFormat::U16}}, SampleFormat::U16, 2},
        ConfigCase{"FirstOfEqualsWins", {{2, 48000, 48000, SampleFormat::F32}, {1, 48000, 48000, SampleFormat::F32}},
                   SampleFormat::F32, 2},
        ConfigCase{"UnsupportedNeverOutranksU16",
                   {{1, 48000, 48000, SampleFormat::I8}, {2, 48000, 48000, SampleFormat::U16}}, SampleFormat::U16, 2},
        ConfigCase{"NoRangeAtTheRateKeepsTheDefault", {{2, 8000, 44100, SampleFormat::F32}}, SampleFormat::I8, 1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace talvero::managers
