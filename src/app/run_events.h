#pragma once
// The callbacks the framework calls while the application runs.

#include <string>
#include <vector>

#include "framework/app.h"

namespace talvero::app {

// Ready: the framework already made the configured windows and ran the setup
// hook; nothing more. Reopen: brings the main window back. PageLeft of the
// main window: a shortcut capture its page left open ends. Exit: the
// single-instance service removes its socket in its own clean-up; nothing is
// saved, every change was saved when it happened.
void on_run_event(framework::AppHandle app, const framework::RunEvent& event);

// A second launch handed itself over: its arguments and working folder are
// ignored and the main window comes to the front.
void on_second_instance(framework::AppHandle app, std::vector<std::string> args, std::string cwd);

}  // namespace talvero::app
