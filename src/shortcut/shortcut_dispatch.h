#pragma once
// Where the shortcut manager hands its presses and releases: each is
// announced to the pages at once, then applied to the recording on a thread
// of the shortcut's own, never behind the main thread's queue. That thread
// applies them one start or stop at a time in the order made: the events
// that come while a start waits for its microphone are kept and applied
// together once it is settled (see `shortcut_action`).

#include "framework/app_handle.h"
#include "shortcut/shortcut_pass.h"

namespace talvero::shortcut {

// The thread ends once the returned dispatcher (and every copy of it) is
// gone, after the events handed to it so far. The dispatcher holds the
// application weakly and fails with the framework's text once it is gone,
// or when the thread cannot be started.
DispatchShortcutEvent dispatch_to_recording_thread(framework::WeakAppHandle app);

}  // namespace talvero::shortcut
