/*
 * Turns the payload of a page's call into typed arguments and gives command bodies access to them
 * by key. `decode_page_arg` finds one member and `decode_member` checks it against the declared
 * kind; the value is then kept through `CommandArgs::add` and read by a typed getter. Bad page
 * input ends as an error text, while a getter that asks for an undecoded key or the wrong type
 * throws. The getter used must therefore match the kind in the argument's spec.
 */
#include "commands/command_args.h"

#include <limits>
#include <stdexcept>

namespace talvero::commands {

namespace {

// How a wrong member is named in an error: "integer `5`", "string \"x\"", "null".
std::string describe(const util::Json& value) {
  switch (value.type()) {
    case util::Json::value_t::null:
      return "null";
    case util::Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    // The JSON library keeps signed and unsigned integers as separate types; both are named alike
    // here.
    case util::Json::value_t::number_integer:
    case util::Json::value_t::number_unsigned:
      return "integer `" + util::to_json_text(value) + "`";
    case util::Json::value_t::number_float:
      return "floating point `" + util::to_json_text(value) + "`";
    case util::Json::value_t::string:
      return "string " + util::quote_json_string(value.get_ref<const std::string&>());
    case util::Json::value_t::array:
      return "array";
    case util::Json::value_t::object:
      return "object";
    default:
      return "binary data";
  }
}

// For a wrong JSON kind; `invalid_value` is for the right kind outside its range. The text "x" for
// a byte is an invalid type, 300 an invalid value.
util::Error invalid_type(const util::Json& value, std::string_view expected) {
  return util::fail("invalid type: " + describe(value) + ", expected " + std::string(expected));
}

util::Error invalid_value(const util::Json& value, std::string_view expected) {
  return util::fail("invalid value: " + describe(value) + ", expected " + std::string(expected));
}

bool is_negative_integer(const util::Json& value) {
  // Unsigned values are ruled out before the signed read, because one above the signed maximum,
  // such as 9223372036854775808, could otherwise come out negative.
  return value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 0;
}

util::Result<std::uint64_t> decode_unsigned(const util::Json& value, std::string_view expected,
                                            std::uint64_t max) {
  // Floating-point values fail here even when whole: 5.0 is refused where 5 is accepted.
  if (!value.is_number_integer()) return invalid_type(value, expected);
  // Must come before the unsigned read, which would turn -1 into 18446744073709551615. With the
  // byte limit that would still be refused, but with the full 64-bit limit it would pass.
  if (is_negative_integer(value)) return invalid_value(value, expected);
  auto number = value.get<std::uint64_t>();
  if (number > max) return invalid_value(value, expected);
  return number;
}

util::Result<ArgValue> decode_bytes(const util::Json& value) {
  constexpr std::string_view kByte = "an integer from 0 to 255";
  if (!value.is_array()) return invalid_type(value, "an array of integers from 0 to 255");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (const auto& element : value) {
    auto byte = decode_unsigned(element, kByte, 255);
    // One bad element fails the whole array; the bytes gathered so far are dropped.
    if (!byte) return util::fail(byte.error());
    bytes.push_back(static_cast<std::uint8_t>(byte.value()));
  }
  return ArgValue(std::move(bytes));
}

util::Result<ArgValue> decode_member(const util::Json& value, ArgKind kind) {
  switch (kind) {
    case ArgKind::Text:
      if (!value.is_string()) return invalid_type(value, "a string");
      return ArgValue(value.get<std::string>());
    case ArgKind::OptionalText:
      if (value.is_null()) return ArgValue(std::optional<std::string>());
      if (!value.is_string()) return invalid_type(value, "a string or null");
      return ArgValue(std::optional<std::string>(value.get<std::string>()));
    case ArgKind::Boolean:
      if (!value.is_boolean()) return invalid_type(value, "a boolean");
      return ArgValue(value.get<bool>());
    case ArgKind::JsonValue:
      // Accepts every JSON kind, so the shape is left for the command to check.
      return ArgValue(value);
    case ArgKind::ByteArray:
      return decode_bytes(value);
    case ArgKind::UnsignedInteger: {
      // With the largest 64-bit value as the limit, the range test never refuses anything and only
      // kind and sign matter.
      auto number = decode_unsigned(value, "a non-negative integer",
                                    std::numeric_limits<std::uint64_t>::max());
      if (!number) return util::fail(number.error());
      return ArgValue(number.value());
    }
    case ArgKind::Number:
      if (!value.is_number()) return invalid_type(value, "a number");
      // Integers are accepted too and become doubles, so those beyond 2^53 may lose precision.
      return ArgValue(value.get<double>());
  }
  return util::fail("unknown argument kind");
}

}  // namespace

util::Result<ArgValue> decode_page_arg(std::string_view command, const framework::InvokePayload& payload,
                                       const ArgSpec& spec) {
  const auto* json = std::get_if<util::Json>(&payload);
  // A bytes payload has no keys, so it fails for each kind, optional text included.
  if (json == nullptr) {
    return util::fail("command " + std::string(command) + " expected a value for key " +
                      std::string(spec.key) + " but the IPC call used a bytes payload");
  }
  // A payload that is not an object has no members.
  const util::Json* member = nullptr;
  if (json->is_object()) {
    auto found = json->find(spec.key);
    if (found != json->end()) member = &*found;
  }
  if (member == nullptr) {
    // Only optional text may be missing, and it then equals an explicit null. A JSON argument may
    // be null, but its key has to be present.
    if (spec.kind == ArgKind::OptionalText) return ArgValue(std::optional<std::string>());
    return util::fail("command " + std::string(command) + " missing required key " +
                      std::string(spec.key));
  }
  // Errors from here describe the value and the expected kind but name neither the command nor the
  // key.
  return decode_member(*member, spec.kind);
}

// Duplicates are not detected: `at` returns the first entry with a key, so a second one added
// later is never seen.
void CommandArgs::add(std::string_view key, ArgValue value) { values_.emplace_back(key, std::move(value)); }

const ArgValue& CommandArgs::at(std::string_view key) const {
  for (const auto& [name, value] : values_) {
    if (name == key) return value;
  }
  // Reached when a body asks for a key that was never added, which is a mismatch in the program
  // and not bad page input; hence an exception instead of an error result.
  throw std::logic_error("command argument not decoded: " + std::string(key));
}

// `std::get` throws if the argument was stored as another type. The reference points into this
// object and must not outlive it.
const std::string& CommandArgs::text(std::string_view key) const { return std::get<std::string>(at(key)); }

const std::optional<std::string>& CommandArgs::optional_text(std::string_view key) const {
  return std::get<std::optional<std::string>>(at(key));
}

bool CommandArgs::boolean(std::string_view key) const { return std::get<bool>(at(key)); }

const util::Json& CommandArgs::json(std::string_view key) const { return std::get<util::Json>(at(key)); }

const std::vector<std::uint8_t>& CommandArgs::bytes(std::string_view key) const {
  return std::get<std::vector<std::uint8_t>>(at(key));
}

std::uint64_t CommandArgs::unsigned_integer(std::string_view key) const {
  return std::get<std::uint64_t>(at(key));
}

// Reads only values decoded as `Number`; one decoded as `UnsignedInteger` is stored as another
// type and throws here, with no conversion.
double CommandArgs::number(std::string_view key) const { return std::get<double>(at(key)); }

}  // namespace talvero::commands
