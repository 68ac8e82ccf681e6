#pragma once
// The small figure helpers every benchmark prints with.

#include <algorithm>
#include <chrono>
#include <vector>

namespace talvero::bench {

// A duration in milliseconds, with fractions.
template <class Rep, class Period>
double ms(std::chrono::duration<Rep, Period> duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// The middle value (the upper one of an even count); 0 for none.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace talvero::bench
