#pragma once
// The page arguments of a command: their kinds, how a payload member is
// decoded into one, and the decoded set a command body reads by key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "framework/invoke.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::commands {

enum class ArgKind {
  Text,             // a string; required
  OptionalText,     // a string, null or absent
  Boolean,          // true or false
  JsonValue,        // any JSON value, null included; the key must be present
  ByteArray,        // an array of integers 0..255
  UnsignedInteger,  // a non-negative integer up to 2^64 - 1
  Number,           // any JSON number, taken as a double
};

struct ArgSpec {
  std::string_view key;  // camelCase, as the pages send it
  ArgKind kind;
};

using ArgValue = std::variant<std::string, std::optional<std::string>, bool, util::Json,
                              std::vector<std::uint8_t>, std::uint64_t, double>;

// Decodes the payload member under `spec.key`. The error is the bare message;
// the dispatcher wraps it with the key and the command name.
util::Result<ArgValue> decode_page_arg(std::string_view command, const framework::InvokePayload& payload,
                                       const ArgSpec& spec);

// The decoded arguments of one call. Reading a key with the wrong accessor is a
// programming error in the command table and throws.
class CommandArgs {
 public:
  void add(std::string_view key, ArgValue value);

  const std::string& text(std::string_view key) const;
  const std::optional<std::string>& optional_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  const util::Json& json(std::string_view key) const;
  const std::vector<std::uint8_t>& bytes(std::string_view key) const;
  std::uint64_t unsigned_integer(std::string_view key) const;
  double number(std::string_view key) const;

 private:
  const ArgValue& at(std::string_view key) const;

  std::vector<std::pair<std::string_view, ArgValue>> values_;
};

}  // namespace talvero::commands
