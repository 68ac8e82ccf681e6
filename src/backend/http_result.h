#pragma once
// A backend call's value, or the HTTP layer's error with its kind and cause
// (callers such as the token refresh decide on the kind, not on the text).

#include "backend/http_error.h"
#include "util/expected.h"

namespace talvero::backend {

template <class T>
using HttpResult = util::Expected<T, HttpError>;

}  // namespace talvero::backend
