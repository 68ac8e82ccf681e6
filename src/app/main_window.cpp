#include "app/main_window.h"

#include <utility>

#include "framework/window.h"

namespace talvero::app {

namespace {

util::Status reveal_on_main_thread(const framework::AppHandle& app) {
  if (auto policy = app.set_activation_policy(framework::ActivationPolicy::Regular); !policy) {
    return policy;
  }
  std::shared_ptr<framework::Window> window = app.get_window(kMainWindowLabel);
  if (!window) {
    auto config = app.configured_window(kMainWindowLabel);
    if (!config) return util::fail("Main window config is missing");
    auto created = app.create_window(*config);
    if (!created) return util::fail(created.error());
    window = std::move(created).value();
  }
  if (auto step = window->unminimize(); !step) return step;
  if (auto step = window->show(); !step) return step;
  return window->set_focus();
}

}  // namespace

util::Status reveal_main_window(const framework::AppHandle& app) {
  if (app.is_main_thread()) return reveal_on_main_thread(app);
  // The lookup, the re-creation and the three steps run together on the main
  // thread, so no other window work slips in between.
  auto outcome = app.run_on_main_sync([app] { return reveal_on_main_thread(app); });
  if (!outcome) return util::fail(outcome.error());
  return std::move(outcome).value();
}

}  // namespace talvero::app
