/*
 * Pins the exact text the JSON writers produce and what the parser accepts, refuses and reports.
 * Numbers and strings are checked alone first, then inside the compact and the indented layout,
 * and then by parsing written text back. The later tests cover the limit of 128 nested containers,
 * the callback for top-level keys, and values that carry ready-made JSON text through the writers.
 */
#include "util/json.h"
#include "util/json_text_value.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace talvero::util {
namespace {

struct FloatCase {
  double value;
  const char* text;
};

// Zero and sizes from 1e-5 up to, but not including, 1e16 come out in plain notation, with ".0"
// added to whole numbers so they stay floats when read back. Other finite values get an exponent,
// with a plus sign when it is positive. JSON has no NaN or infinity, so those become null.
TEST(FormatJsonFloat, EdgeTable) {
  const double inf = std::numeric_limits<double>::infinity();
  const FloatCase cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {250.0, "250.0"},
      {-250.0, "-250.0"},
      {0.5, "0.5"},
      {123.456, "123.456"},
      {1e-5, "0.00001"},
      {0.00012, "0.00012"},
      {9.99e-6, "9.99e-6"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {-2.5e20, "-2.5e+20"},
      {1.7e12, "1700000000000.0"},
      {1718000000123.0, "1718000000123.0"},  // a history timestamp in ms ends in .0
      {0.1 + 0.2, "0.30000000000000004"},
      {std::nan(""), "null"},
      {inf, "null"},
      {-inf, "null"},
      {DBL_MAX, "1.7976931348623157e+308"},
      {DBL_MIN, "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
  };
  for (const auto& c : cases) {
    // Compares texts, not numbers, since -0.0 and 0.0 are equal as doubles and a lost sign would
    // go unnoticed.
    EXPECT_EQ(format_json_float(c.value), c.text) << "value " << c.value;
  }
}

TEST(FormatJsonFloat, ReadsBackToTheSameValue) {
  // Includes thirds, which have no finite decimal form, a subnormal near 5e-320, and a whole
  // number above 2^53 that the compiler already rounds to 9007199254740992.
  const double values[] = {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-5, 9.999999999999999e-6, 123456789.125,
                           1e300, 4.9406564584124654e-320, 6.02214076e23, -1e-100, 9007199254740993.0};
  for (double value : values) {
    std::string text = format_json_float(value);
    // Exact equality is meant: the written digits have to identify the very same double.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
}

TEST(QuoteJsonString, Escapes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {"\x01\x1f\x1b", R"("\u0001\u001f\u001b")"},
      {"\x7f", "\"\x7f\""},
      {"a/b", R"("a/b")"},
      {"\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80", "\"\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80\""},  // é漢😀
      {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},                                                 // U+2028 raw
      // Invalid UTF-8: each bad byte becomes U+FFFD, nothing throws.
      {"\xff", "\"\xEF\xBF\xBD\""},
      {"a\xC3", "\"a\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong '/'
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_json_string(c.in), c.out);
  }
}

TEST(ToJsonText, CompactSortedAndKindsKept) {
  Json value = Json::object();
  value["b"] = 1;
  value["\xC3\xA9"] = "after z";  // keys sort by bytes: 0xC3 > 'z'
  // 360.0 has to keep its ".0", or it would read back as an integer.
  value["a"] = Json::array({true, nullptr, -1, 2.5, 360.0, "x"});
  value["A"] = Json::object();
  value["z"] = Json::array();
  // The ends of both 64-bit ranges; passing either through a double could lose digits or the
  // integer kind.
  value["u"] = std::numeric_limits<std::uint64_t>::max();
  value["i"] = std::numeric_limits<std::int64_t>::min();
  // Byte order puts "A" (0x41) before "a" (0x61), and the two-byte key after "z" (0x7A).
  EXPECT_EQ(to_json_text(value),
            R"({"A":{},"a":[true,null,-1,2.5,360.0,"x"],"b":1,"i":-9223372036854775808,)"
            R"("u":18446744073709551615,"z":[],")"
            "\xC3\xA9"
            R"(":"after z"})");
}

TEST(ToJsonText, InvalidUtf8InsideAValueDoesNotThrow) {
  // Both the key and the value hold a bad byte, because the writer has to repair keys as well.
  Json value = {{"k\xff", "v\xfe"}};
  EXPECT_EQ(to_json_text(value), "{\"k\xEF\xBF\xBD\":\"v\xEF\xBF\xBD\"}");
}

TEST(PrettyJsonText, StoreLayout) {
  Json value = Json::object();
  // Added first but expected last, since the indented layout sorts its keys too.
  value["version"] = 1;
  value["empty"] = Json::object();
  value["list"] = Json::array({1, Json::object({{"b", 2.0}, {"a", nullptr}}), Json::array(), "t"});
  value["nested"] = {{"inner", {{"deep", false}}}};
  const char* expected =
      "{\n"
      "  \"empty\": {},\n"
      "  \"list\": [\n"
      "    1,\n"
      "    {\n"
      "      \"a\": null,\n"
      "      \"b\": 2.0\n"
      "    },\n"
      "    [],\n"
      "    \"t\"\n"
      "  ],\n"
      "  \"nested\": {\n"
      "    \"inner\": {\n"
      "      \"deep\": false\n"
      "    }\n"
      "  },\n"
      "  \"version\": 1\n"
      "}";
  EXPECT_EQ(to_pretty_json_text(value), expected);
}

TEST(PrettyJsonText, ScalarsEmptiesAndLevel) {
  EXPECT_EQ(to_pretty_json_text(Json::object()), "{}");
  EXPECT_EQ(to_pretty_json_text(Json::array()), "[]");
  EXPECT_EQ(to_pretty_json_text(Json("a\nb")), R"("a\nb")");
  EXPECT_EQ(to_pretty_json_text(Json(0.5)), "0.5");
  // Started at level 1 (a member's value): inner lines at 4 spaces, the bracket at 2.
  EXPECT_EQ(to_pretty_json_text(Json::array({1, 2}), 1), "[\n    1,\n    2\n  ]");
  // The append form adds to what the text already holds, so the "x" has to survive.
  std::string out = "x";
  append_pretty_json_text(out, Json::object({{"k", 1}}), 0);
  EXPECT_EQ(out, "x{\n  \"k\": 1\n}");
}

TEST(ParseJson, KeepsNumberKinds) {
  // White space around the value is accepted, including the line breaks and tab after it.
  auto parsed = parse_json(R"( {"u": 1, "i": -1, "f": 1.0, "e": 1e2, "s": "\u00e9\/"} )" "\n\t\r");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const Json& v = parsed.value();
  EXPECT_TRUE(v["u"].is_number_unsigned());
  // Unsigned values count as integers too, so the second test is what tells -1 from them.
  EXPECT_TRUE(v["i"].is_number_integer() && !v["i"].is_number_unsigned());
  EXPECT_TRUE(v["f"].is_number_float());
  EXPECT_TRUE(v["e"].is_number_float());
  EXPECT_EQ(v["s"], "\xC3\xA9/");
  // 1e2 was read as a float because of its exponent, so it is written as 100.0 and not 100.
  EXPECT_EQ(to_json_text(v), R"({"e":100.0,"f":1.0,"i":-1,"s":"é/","u":1})");
}

TEST(ParseJson, RoundTripsTheWriters) {
  Json value = {{"a", {1, -2, 0.25, "x\"y", nullptr}}, {"b", {{"c", Json::object()}}}};
  auto compact = parse_json(to_json_text(value));
  ASSERT_TRUE(compact.ok());
  // Compares by value: the 1 built from an int is signed while the parsed 1 is unsigned, and the
  // two still count as equal.
  EXPECT_EQ(compact.value(), value);
  auto pretty = parse_json(to_pretty_json_text(value));
  ASSERT_TRUE(pretty.ok());
  EXPECT_EQ(pretty.value(), value);
}

TEST(ParseJson, Refusals) {
  // Covers empty input, text after the value, trailing commas, comments, literals JSON does not
  // have, a number too large for a double, and raw bytes that strings may not hold. The last entry
  // has an explicit length so that its NUL is part of the text.
  const std::string refused[] = {
      "",
      "   ",
      "{} x",
      "{}{}",
      "1 2",
      "[1,]",
      "{\"a\":1,}",
      "{'a':1}",
      "// comment\n1",
      "/* c */ 1",
      "01",
      "NaN",
      "Infinity",
      "1e400",
      "\"unterminated",
      "\"bad \xff byte\"",
      "\"raw \x01 control\"",
      std::string("1\0", 2),
  };
  for (const auto& text : refused) {
    auto parsed = parse_json(text);
    EXPECT_FALSE(parsed.ok()) << "accepted: " << text;
    // Asks for the error only if there is one, so a wrongly accepted text fails its check and the
    // loop goes on.
    if (!parsed.ok()) {
      EXPECT_FALSE(parsed.error().empty());
    }
  }
}

// The reader's message, then the position of the fault where it is known.
TEST(ParseJson, ErrorTexts) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"x", "syntax error while parsing value - invalid literal; last read: 'x' at line 1 column 1"},
      {"{\n \"a\": tru }", "syntax error while parsing value - invalid literal; last read: '\"a\": tru ' at line 2 column 10"},
      {"\xEF\xBB\xBF{}", "byte-order mark is not allowed at line 1 column 1"},
      {std::string("[1,\n\0]", 6), "NUL character is not allowed at line 2 column 1"},
      {"1e400", "number overflow parsing '1e400'"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_json(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error(), c.error);
  }
}

// For 3 levels this gives [[[]]]. It builds text directly, so it can go far past the depth that a
// parsed value may have.
std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(ParseJson, NestingIsLimited) {
  EXPECT_TRUE(parse_json(nested_arrays(128)).ok());
  // Brackets inside texts do not count, and the position is the 129th container's.
  auto deep = parse_json("{\"[\":\n" + std::string(128, '[') + "{}" + std::string(128, ']') + "}");
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error(), "nesting deeper than 128 levels at line 2 column 128");
  // A text far deeper than any stack allows is refused without a crash.
  auto huge = parse_json(nested_arrays(50000));
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error(), "nesting deeper than 128 levels at line 1 column 129");
  // Even when a syntax error follows, the nesting is the first fault.
  EXPECT_EQ(parse_json(std::string(200, '[') + "x").error(), "nesting deeper than 128 levels at line 1 column 129");
}

TEST(ParseJson, TopLevelKeysInTextOrder) {
  std::vector<std::string> keys;
  auto parsed = parse_json(R"({"b": {"inner": 1}, "a": 2, "b": 3})", [&](const std::string& key) { keys.push_back(key); });
  ASSERT_TRUE(parsed.ok());
  // The callback gets a repeated key each time it appears, but not "inner", which lies one level
  // down. The parsed object keeps the last value, 3.
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(parsed.value()["b"], 3);
}

TEST(NestingWithin, CountsContainersOnly) {
  // A plain number has no container at all, so it fits a limit of 0, while even an empty array
  // needs 1.
  EXPECT_TRUE(nesting_within(Json(1), 0));
  EXPECT_FALSE(nesting_within(Json::array(), 0));
  EXPECT_TRUE(nesting_within(Json::array(), 1));
  Json value = {{"a", {1, {{"b", Json::array()}}}}};  // object, array, object, array
  EXPECT_TRUE(nesting_within(value, 4));
  EXPECT_FALSE(nesting_within(value, 3));
}

// A value given as written JSON text is put into the writers' output as it
// is, and reads back as the value it stands for; other binary values are not
// mistaken for it.
TEST(JsonTextValue, WrittenAsItIsAndReadBack) {
  const std::string kept = "[\n    {\n      \"b\": \"\\u0001é\"\n    }\n  ]";
  const Json value = json_text_value(kept);
  EXPECT_TRUE(is_json_text_value(value));
  EXPECT_EQ(to_json_text(Json{{"a", value}, {"z", 1}}), "{\"a\":" + kept + ",\"z\":1}");
  // The outer array indents just the start of the kept text; its inner lines keep their own
  // indentation.
  EXPECT_EQ(to_pretty_json_text(Json::array({value})), "[\n  " + kept + "\n]");

  auto read_back = read_json_text_value(value);
  ASSERT_TRUE(read_back.ok()) << read_back.error();
  EXPECT_EQ(read_back.value(), Json::array({Json{{"b", "\u0001é"}}}));
  // A value that is not kept text comes back unchanged, so callers need not check the kind first.
  const Json plain = {{"plain", 1}};
  EXPECT_EQ(read_json_text_value(plain).value(), plain);
  // Wrapping broken text reports nothing; the fault appears when the value is read back.
  EXPECT_FALSE(read_json_text_value(json_text_value("[1,")).ok());

  const Json bytes = Json::binary({1, 2});
  EXPECT_FALSE(is_json_text_value(bytes));
  // Ordinary binary is written as an array of its byte values.
  EXPECT_EQ(to_json_text(bytes), "[1,2]");
}

}  // namespace
}  // namespace talvero::util
