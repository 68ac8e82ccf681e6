#include "commands/command_args.h"

#include <gtest/gtest.h>

#include <optional>

namespace talvero::commands {
namespace {

using util::Json;

struct DecodeCase {
  const char* label;
  ArgKind kind;
  Json payload;               // the whole call payload; the key is always "k"
  std::optional<ArgValue> value;  // expected value, or none when refused
  const char* error = "";      // expected error text when refused
};

class DecodePageArg : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodePageArg, DecodesOrRefusesWithTheReadersText) {
  const DecodeCase& c = GetParam();
  auto result = decode_page_arg("cmd", framework::InvokePayload(c.payload), ArgSpec{"k", c.kind});
  if (c.value) {
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), *c.value);
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
  }
}

const Json kNoMembers = Json::object();

INSTANTIATE_TEST_SUITE_P(
    Kinds, DecodePageArg,
    ::testing::Values(
        DecodeCase{"text", ArgKind::Text, {{"k", "hi"}}, ArgValue(std::string("hi"))},
        DecodeCase{"text_missing", ArgKind::Text, kNoMembers, std::nullopt, "command cmd missing required key k"},
        DecodeCase{"text_number", ArgKind::Text, {{"k", 5}}, std::nullopt,
                   "invalid type: integer `5`, expected a string"},
        DecodeCase{"payload_not_object", ArgKind::Text, Json::array({"hi"}), std::nullopt,
                   "command cmd missing required key k"},
        DecodeCase{"optional_null", ArgKind::OptionalText, {{"k", nullptr}}, ArgValue(std::optional<std::string>())},
        DecodeCase{"optional_absent", ArgKind::OptionalText, kNoMembers, ArgValue(std::optional<std::string>())},
        DecodeCase{"optional_bool", ArgKind::OptionalText, {{"k", true}}, std::nullopt,
                   "invalid type: boolean `true`, expected a string or null"},
        DecodeCase{"boolean_text", ArgKind::Boolean, {{"k", "yes"}}, std::nullopt,
                   "invalid type: string \"yes\", expected a boolean"},
        DecodeCase{"json_null", ArgKind::JsonValue, {{"k", nullptr}}, ArgValue(Json(nullptr))},
        DecodeCase{"json_missing", ArgKind::JsonValue, kNoMembers, std::nullopt, "command cmd missing required key k"},
        DecodeCase{"bytes_empty", ArgKind::ByteArray, {{"k", Json::array()}}, ArgValue(std::vector<std::uint8_t>{})},
        DecodeCase{"bytes_edges", ArgKind::ByteArray, {{"k", {0, 255}}}, ArgValue(std::vector<std::uint8_t>{0, 255})},
        DecodeCase{"bytes_256", ArgKind::ByteArray, {{"k", {1, 256}}}, std::nullopt,
                   "invalid value: integer `256`, expected an integer from 0 to 255"},
        DecodeCase{"bytes_negative", ArgKind::ByteArray, {{"k", {-1}}}, std::nullopt,
                   "invalid value: integer `-1`, expected an integer from 0 to 255"},
        DecodeCase{"bytes_fraction", ArgKind::ByteArray, {{"k", {1.5}}}, std::nullopt,
                   "invalid type: floating point `1.5`, expected an integer from 0 to 255"},
        DecodeCase{"unsigned_max", ArgKind::UnsignedInteger, {{"k", 18446744073709551615ULL}},
                   ArgValue(std::uint64_t{18446744073709551615ULL})},
        DecodeCase{"unsigned_negative", ArgKind::UnsignedInteger, {{"k", -1}}, std::nullopt,
                   "invalid value: integer `-1`, expected a non-negative integer"},
        DecodeCase{"unsigned_fraction", ArgKind::UnsignedInteger, {{"k", 2.5}}, std::nullopt,
                   "invalid type: floating point `2.5`, expected a non-negative integer"},
        DecodeCase{"number_from_integer", ArgKind::Number, {{"k", 3}}, ArgValue(3.0)},
        DecodeCase{"number_text", ArgKind::Number, {{"k", "3"}}, std::nullopt,
                   "invalid type: string \"3\", expected a number"}),
    [](const ::testing::TestParamInfo<DecodeCase>& param_info) { return std::string(param_info.param.label); });

TEST(DecodePageArgBytesPayload, IsRefusedForEveryKey) {
  auto result = decode_page_arg("copy_text", framework::InvokePayload(std::vector<std::uint8_t>{1, 2}),
                                ArgSpec{"text", ArgKind::OptionalText});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "command copy_text expected a value for key text but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace talvero::commands
