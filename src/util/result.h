#pragma once
// Value-or-error-text results. Errors that reach the pages or the log are
// plain texts, so the error side is a string; exceptions are kept for faults.

#include <cassert>
#include <string>
#include <utility>

#include "util/expected.h"

namespace talvero::util {

struct Error {
  std::string text;
};

// `return fail("Store is not initialized");`
inline Error fail(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result : public Expected<T, Error> {
 public:
  using Expected<T, Error>::Expected;

  const std::string& error() const { return Expected<T, Error>::error().text; }
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.text)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const {
    assert(!ok_);
    return error_;
  }

 private:
  std::string error_;
  bool ok_ = true;
};

using Status = Result<void>;

}  // namespace talvero::util
