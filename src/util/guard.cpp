/*
 * Turns the exception being handled into text and a log line, and runs jobs on other threads
 * through guarded(), since an exception leaving a thread body would end the process.
 */
#include "util/guard.h"

#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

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

void start_detached(std::string_view tag, std::function<void()> job) {
  try {
    // The tag is copied because the detached thread can outlive the text behind the caller's view.
    std::thread([tag = std::string(tag), job = std::move(job)] { (void)guarded(tag, job); }).detach();
  } catch (const std::system_error&) {
  }
}

void run_beside(std::string_view tag, const std::function<void()>& work, const std::function<void()>& urgent) {
  // Destroying the jthread joins it, even when urgent throws, so the references the lambda
  // captures stay valid.
  std::optional<std::jthread> beside;
  try {
    beside.emplace([&] { (void)guarded(tag, work); });
  } catch (const std::system_error&) {
  }
  urgent();
  if (!beside) (void)guarded(tag, work);
}

}  // namespace talvero::util
