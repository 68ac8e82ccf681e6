#pragma once
// The event sink of a running application: every event goes to all pages.
// It holds the application weakly, so a sink stored in state the application
// owns (a thread, a service, a managed state) never keeps it alive; once the
// application is gone the sink drops what it is given.

#include "framework/app_handle.h"
#include "util/event_sink.h"

namespace talvero::framework {

// A default (empty) handle gives a sink that drops every event.
inline util::EventSink app_event_sink(const AppHandle& app) {
  return [weak = app.weak()](std::string_view event, const util::Json& payload) {
    if (AppHandle live = weak.lock()) (void)live.emit(event, payload);
  };
}

}  // namespace talvero::framework
