#pragma once
// The setup hook: runs once on the main thread when the event loop is ready,
// after the configured windows were made. An error stops the start.

#include "framework/app_handle.h"
#include "util/result.h"

namespace talvero::app {

util::Status setup_app(framework::AppHandle app);

}  // namespace talvero::app
