#pragma once
// A backend call's value, or the HTTP layer's error with its kind and cause
// (callers such as the token refresh decide on the kind, not on the text).

#include <cassert>
#include <string>
#include <utility>
#include <variant>

#include "backend/http_error.h"

namespace talvero::backend {

template <class T>
class [[nodiscard]] HttpResult {
 public:
  HttpResult(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  HttpResult(HttpError error) : data_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(data_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(data_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(data_));
  }

  const HttpError& error() const {
    assert(!ok());
    return std::get<1>(data_);
  }
  std::string error_text() const { return error().text(); }

 private:
  std::variant<T, HttpError> data_;
};

}  // namespace talvero::backend
