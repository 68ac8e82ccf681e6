#pragma once
// A property that must hold for every input: when it does not, the fuzzer
// stops on abort() and keeps the input that broke it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition, what)                                                       \
  do {                                                                                    \
    if (!(condition)) {                                                                   \
      std::fprintf(stderr, "property broken: %s (%s:%d)\n", what, __FILE__, __LINE__);   \
      std::abort();                                                                       \
    }                                                                                     \
  } while (false)

namespace talvero::fuzz {

inline std::string_view as_text(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace talvero::fuzz
