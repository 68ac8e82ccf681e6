#pragma once
// Building the application context on a thread of its own with a large stack:
// the generated context carries big tables, and the main thread's stack is not
// ours to size.

#include <cstddef>
#include <functional>

#include "framework/context.h"
#include "util/result.h"

namespace talvero::app {

inline constexpr std::size_t kContextThreadStackSize = 8'388'608;  // 8 MiB

// Runs `make` on a new thread with a stack of `stack_size` bytes and waits for
// it. Fails with "unable to create thread with 8MiB stack: {}" when the thread
// cannot be made, or with "the generated context failed during creation: {}"
// when `make` throws.
util::Result<framework::Context> build_context_on_large_stack(
    const std::function<framework::Context()>& make, std::size_t stack_size = kContextThreadStackSize);

}  // namespace talvero::app
