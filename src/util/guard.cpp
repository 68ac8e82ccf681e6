#include "util/guard.h"

#include <exception>

namespace talvero::util {

std::string current_panic_text() {
  try {
    throw;
  } catch (const std::exception& fault) {
    return fault.what();
  } catch (...) {
    return std::string(kUnknownPanicText);
  }
}

std::string log_panic(std::string_view tag) {
  std::string text = current_panic_text();
  log_line("[" + std::string(tag) + "] panicked: " + escape_newlines(text));
  return text;
}

}  // namespace talvero::util
