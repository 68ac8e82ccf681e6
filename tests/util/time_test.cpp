#include "util/time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace talvero::util {
namespace {

using namespace std::chrono;
using Clock = system_clock;

Clock::time_point at(nanoseconds since_epoch) {
  return Clock::time_point(duration_cast<Clock::duration>(since_epoch));
}

TEST(FormatRfc3339, FractionIsTheShortestExactOne) {
  const nanoseconds base = seconds(1700000000);  // 2023-11-14T22:13:20Z
  struct Case {
    nanoseconds since_epoch;
    const char* text;
  };
  const Case cases[] = {
      {nanoseconds(0), "1970-01-01T00:00:00+00:00"},
      {base, "2023-11-14T22:13:20+00:00"},
      {base + milliseconds(123), "2023-11-14T22:13:20.123+00:00"},
      {base + milliseconds(120), "2023-11-14T22:13:20.120+00:00"},
      {base + microseconds(123456), "2023-11-14T22:13:20.123456+00:00"},
      {base + microseconds(100), "2023-11-14T22:13:20.000100+00:00"},
      {base + nanoseconds(123456789), "2023-11-14T22:13:20.123456789+00:00"},
      {base + nanoseconds(1), "2023-11-14T22:13:20.000000001+00:00"},
      {-milliseconds(1), "1969-12-31T23:59:59.999+00:00"},
      {seconds(951827696), "2000-02-29T12:34:56+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_rfc3339(at(c.since_epoch)), c.text);
}

TEST(FormatRfc3339, FromMilliseconds) {
  EXPECT_EQ(format_rfc3339_ms(0), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(format_rfc3339_ms(1700000000123), "2023-11-14T22:13:20.123+00:00");
  EXPECT_EQ(format_rfc3339_ms(-1000), "1969-12-31T23:59:59+00:00");
  EXPECT_EQ(format_rfc3339_ms(-1), "1969-12-31T23:59:59.999+00:00");
  EXPECT_EQ(format_rfc3339_ms(253402300799000), "9999-12-31T23:59:59+00:00");
  EXPECT_EQ(format_rfc3339_ms(253402300800000), "+10000-01-01T00:00:00+00:00");
}

TEST(ParseRfc3339, Accepted) {
  struct Case {
    const char* text;
    std::int64_t ms;
  };
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1970-01-01t00:00:00z", 0},
      {"1970-01-01 00:00:00+00:00", 0},
      {"1970-01-01T00:00:00-00:00", 0},
      {"1970-01-01T01:00:00+01:00", 0},
      {"1969-12-31T19:00:00-05:00", 0},
      {"1970-01-01T05:30:00+05:30", 0},
      {"2023-11-14T22:13:20+00:00", 1700000000000},
      {"2023-11-14T22:13:20.123Z", 1700000000123},
      {"2023-11-14T22:13:20.1Z", 1700000000100},
      {"2023-11-14T22:13:20.123456789Z", 1700000000123},
      {"2023-11-14T22:13:20.9999999999999Z", 1700000000999},
      {"1969-12-31T23:59:59.5Z", -500},
      {"1969-12-31T23:59:59.9999Z", -1},
      {"2000-02-29T12:34:56Z", 951827696000},
      {"2024-02-29T00:00:00Z", 1709164800000},
      {"0000-01-01T00:00:00Z", -62167219200000},
      {"9999-12-31T23:59:59Z", 253402300799000},
      // A leap second reads as the last millisecond of second 59.
      {"1998-12-31T23:59:60Z", 915148799999},
      {"1998-12-31T23:59:60.5Z", 915148799999},
  };
  for (const auto& c : cases) {
    std::optional<std::int64_t> ms = parse_rfc3339_ms(c.text);
    ASSERT_TRUE(ms.has_value()) << c.text;
    EXPECT_EQ(*ms, c.ms) << c.text;
  }
}

TEST(ParseRfc3339, Refused) {
  const char* refused[] = {
      "",
      "garbage",
      "2023-11-14",
      "2023-11-14T22:13:20",  // no offset
      "2023-02-29T00:00:00Z",  // not a leap year
      "1900-02-29T00:00:00Z",  // century, not a leap year
      "2024-02-30T00:00:00Z",
      "2023-04-31T00:00:00Z",
      "2023-13-01T00:00:00Z",
      "2023-00-10T00:00:00Z",
      "2023-01-00T00:00:00Z",
      "2023-01-32T00:00:00Z",
      "2023-11-14T24:00:00Z",
      "2023-11-14T23:60:00Z",
      "2023-11-14T23:59:61Z",
      "2023-11-14T22:13:20.Z",
      "2023-11-14T22:13:20,5Z",
      "2023-11-14T22:13:20+0100",
      "2023-11-14T22:13:20+01",
      "2023-11-14T22:13:20+24:00",
      "2023-11-14T22:13:20+01:60",
      "2023-11-14T22:13:20Z ",
      " 2023-11-14T22:13:20Z",
      "2023-11-14T22:13:20ZZ",
      "2023-11-14_22:13:20Z",
      "2023-1-14T22:13:20Z",
      "+2023-11-14T22:13:20Z",
      "20231114T221320Z",
      "2023-11-14T2:13:20Z",
      "2023-11-14T22:13:2Z",
  };
  for (const char* text : refused) EXPECT_FALSE(parse_rfc3339_ms(text).has_value()) << text;
}

TEST(ParseRfc3339, ReadsWhatFormatWrites) {
  const std::int64_t samples[] = {0, 1, 999, 1700000000123, -1, -86400000, 951827696000, 4102444800000};
  for (std::int64_t ms : samples) {
    EXPECT_EQ(parse_rfc3339_ms(format_rfc3339_ms(ms)), ms) << ms;
  }
}

}  // namespace
}  // namespace talvero::util
