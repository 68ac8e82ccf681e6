#pragma once
// The guard at every entry point that our own code does not call: thread
// bodies, worker jobs, main-loop tasks, C callbacks and framework operations.
// An exception never leaves it: it is logged with the entry's tag and, where
// the entry answers a caller, its text becomes the error answer. The text is
// `what()` of a std::exception and "unknown panic" for anything else.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "util/log.h"
#include "util/result.h"

namespace talvero::util {

inline constexpr std::string_view kUnknownPanicText = "unknown panic";

// The text of the exception being handled; call it only inside a catch block.
std::string current_panic_text();

// Logs "[tag] panicked: text" and answers the text.
std::string log_panic(std::string_view tag);

namespace detail {
template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};

// What `guarded` answers for a function returning R: a Result of R; a
// function that already answers a Result keeps its own type.
template <class R>
using Guarded = std::conditional_t<IsResult<R>::value, R, Result<R>>;
}  // namespace detail

// Runs `fn`; a thrown exception becomes an error holding its text (and a log
// line tagged `tag`). A function returning void gives a Status.
template <class F>
auto guarded(std::string_view tag, F&& fn) -> detail::Guarded<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  try {
    if constexpr (std::is_void_v<R>) {
      fn();
      return {};
    } else {
      return fn();
    }
  } catch (...) {
    return fail(log_panic(tag));
  }
}

// Runs `job` guarded on a detached thread of its own, for short work nobody
// waits for. When no thread can be started the job is skipped.
void start_detached(std::string_view tag, std::function<void()> job);

// Runs `work` guarded on a thread of its own while `urgent` runs on the
// caller's thread, and returns once both are done. When no thread can be
// started, `work` runs after `urgent` on the caller's thread.
void run_beside(std::string_view tag, const std::function<void()>& work, const std::function<void()>& urgent);

}  // namespace talvero::util
