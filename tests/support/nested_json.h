#pragma once
// Deeply nested JSON values for the nesting-limit tests.

#include "util/json.h"

namespace talvero::testing {

// Arrays nested `levels` deep: [[...[]...]] (an empty array is one level).
inline util::Json nested_arrays(int levels) {
  util::Json value = util::Json::array();
  for (int level = 1; level < levels; ++level) value = util::Json::array({std::move(value)});
  return value;
}

}  // namespace talvero::testing
