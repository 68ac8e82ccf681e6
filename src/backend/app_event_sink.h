#pragma once
// The event sink of a running application: every event goes to all pages.
// Kept in the header so that only the code that wires the application links
// the framework.

#include "backend/event_sink.h"
#include "framework/app_handle.h"

namespace talvero::backend {

// A default (empty) handle gives a sink that drops every event.
inline EventSink app_event_sink(framework::AppHandle app) {
  return [app = std::move(app)](std::string_view event, const util::Json& payload) {
    if (app) (void)app.emit(event, payload);
  };
}

}  // namespace talvero::backend
