#include "store/stored_app_data.h"

#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace talvero::store {

namespace {

// The ten keys in the order they are written and in the order of the array form.
constexpr std::array<std::string_view, 10> kFieldNames = {
    "version",
    "settings",
    "authSession",
    "cachedAuthState",
    "rememberMe",
    "onboardingCompleted",
    "hasSignedInBefore",
    "transcriptionHistory",
    "migratedFromElectron",
    "syncSuppressedUntilMs",
};

std::optional<std::size_t> field_index(std::string_view key) {
  for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
    if (kFieldNames[i] == key) return i;
  }
  return std::nullopt;
}

util::Error wrong_type(std::size_t field, std::string_view expected) {
  return util::fail("invalid type for `" + std::string(kFieldNames[field]) + "`: expected " +
                    std::string(expected));
}

// "-0" reaches us as a signed integer and 1e2 as a float: only unsigned
// integers written as plain digits pass.
bool is_plain_unsigned(const Json& value, std::uint64_t max) {
  return value.is_number_unsigned() && value.get<std::uint64_t>() <= max;
}

util::Status assign_field(StoredAppData& record, std::size_t field, Json&& value) {
  switch (field) {
    case 0:
      if (!is_plain_unsigned(value, std::numeric_limits<std::uint32_t>::max()))
        return wrong_type(field, "an integer from 0 to 4294967295");
      record.version = static_cast<std::uint32_t>(value.get<std::uint64_t>());
      return {};
    case 1:
      record.settings = std::move(value);
      return {};
    case 2:
      record.auth_session = value.is_null() ? std::nullopt : std::optional<Json>(std::move(value));
      return {};
    case 3:
      record.cached_auth_state = value.is_null() ? std::nullopt : std::optional<Json>(std::move(value));
      return {};
    case 4:
      record.remember_me = std::move(value);
      return {};
    case 5:
      if (!value.is_boolean()) return wrong_type(field, "a boolean");
      record.onboarding_completed = value.get<bool>();
      return {};
    case 6:
      if (!value.is_boolean()) return wrong_type(field, "a boolean");
      record.has_signed_in_before = value.get<bool>();
      return {};
    case 7: {
      if (!value.is_array()) return wrong_type(field, "an array");
      record.transcription_history = History(std::move(value.get_ref<Json::array_t&>()));
      return {};
    }
    case 8:
      if (value.is_null()) {
        record.migrated_from_electron.reset();
      } else if (value.is_string()) {
        record.migrated_from_electron = value.get<std::string>();
      } else {
        return wrong_type(field, "a string or null");
      }
      return {};
    case 9:
      if (!is_plain_unsigned(value, std::numeric_limits<std::uint64_t>::max()))
        return wrong_type(field, "an integer from 0 to 18446744073709551615");
      record.sync_suppressed_until_ms = value.get<std::uint64_t>();
      return {};
    default:
      return util::fail("unknown field");
  }
}

// Reads the file's events straight into the record, in one pass: each field's
// value is built once and moved into place, keys outside the ten are read
// over without building anything. Errors of the record (a duplicate field, a
// wrong type, a wrong length) are noted and the text is read to its end, so a
// syntax error anywhere still wins, as the reader of the whole text would
// have it.
class RecordEvents final : public util::JsonEvents {
 public:
  RecordEvents() : record_(default_stored_app_data(Json::object())) {}

  bool null() override { return value(Json(nullptr)); }
  bool boolean(bool v) override { return value(Json(v)); }
  bool number_integer(number_integer_t v) override { return value(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return value(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return value(Json(v)); }
  bool string(string_t& v) override { return value(Json(std::move(v))); }
  bool binary(binary_t& v) override { return value(Json(std::move(v))); }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool key(string_t& key) override {
    if (depth_ == 1) {
      field_ = field_index(key);
      if (field_) {
        if (seen_[*field_]) note(util::fail("duplicate field `" + key + "`"));
        seen_[*field_] = true;
      }
    } else if (!skipping_) {
      member_key_ = std::move(key);
    }
    return true;
  }

  util::Result<StoredAppData> finish() && {
    if (form_ == Form::array && array_count_ > kFieldNames.size()) {
      return util::fail("invalid length " + std::to_string(array_count_) + ", expected at most 10 values");
    }
    if (error_) return util::fail(*error_);
    return std::move(record_);
  }

 private:
  enum class Form { none, object, array };

  // A scalar: the top-level value, a field's whole value, or part of one.
  bool value(Json&& v) {
    if (depth_ == 0) {
      note(util::fail("invalid type: expected an object or an array"));
    } else if (depth_ == 1) {
      begin_field();
      deliver(std::move(v));
    } else if (!skipping_) {
      insert(std::move(v));
    }
    return true;
  }

  bool open(Json&& container) {
    if (depth_ == 0) {
      form_ = container.is_object() ? Form::object : Form::array;
    } else if (depth_ == 1) {
      begin_field();
      if (!skipping_) {
        field_value_ = std::move(container);
        open_.push_back(&field_value_);
      }
    } else if (!skipping_) {
      open_.push_back(insert(std::move(container)));
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    if (depth_ == 1) {
      if (skipping_) {
        skipping_ = false;
      } else {
        open_.pop_back();
        deliver(std::move(field_value_));
      }
    } else if (depth_ > 1 && !skipping_) {
      open_.pop_back();
    }
    return true;
  }

  // A value at depth 1 starts: in the array form its field is its position.
  void begin_field() {
    if (form_ == Form::array) {
      field_ = array_count_ < kFieldNames.size() ? std::optional<std::size_t>(array_count_) : std::nullopt;
      ++array_count_;
    }
    skipping_ = !field_;
  }

  void deliver(Json&& v) {
    if (field_) {
      if (auto status = assign_field(record_, *field_, std::move(v)); !status) note(status);
    }
    field_.reset();
    skipping_ = false;
  }

  // Puts `v` into the innermost open container; answers where it landed.
  // Pointers to open containers stay valid: only the innermost one grows.
  Json* insert(Json&& v) {
    Json& container = *open_.back();
    if (container.is_array()) {
      auto& elements = container.get_ref<Json::array_t&>();
      elements.push_back(std::move(v));
      return &elements.back();
    }
    Json& slot = container[member_key_];  // a repeated key keeps its last value
    slot = std::move(v);
    return &slot;
  }

  void note(const util::Status& status) {
    if (!error_) error_ = status.error();
  }

  StoredAppData record_;
  Form form_ = Form::none;
  int depth_ = 0;                     // containers open around the next event
  std::optional<std::size_t> field_;  // the field the value at depth 1 goes to
  bool skipping_ = false;             // inside a value that is read over
  std::array<bool, kFieldNames.size()> seen_{};
  std::size_t array_count_ = 0;
  Json field_value_;
  std::vector<Json*> open_;  // the containers of `field_value_` being built, innermost last
  std::string member_key_;
  std::optional<std::string> error_;
};

}  // namespace

util::Result<StoredAppData> parse_stored_app_data(std::string_view bytes) {
  // The shared reader refuses a byte-order mark, a NUL byte and nesting
  // deeper than the writer may produce.
  RecordEvents events;
  if (auto read = util::parse_json_events(bytes, events); !read) return util::fail(read.error());
  return std::move(events).finish();
}

}  // namespace talvero::store
