/*
 * Collects the parts of an application in a builder, turns them into one shared core, and runs
 * that core's loop. Building initialises the services, so a service's failure shows up there and
 * not in the run.
 */
#include "framework/app.h"

#include "framework/detail/app_core.h"

namespace talvero::framework {

int App::run(RunEventHandler on_event) {
  if (handed_over_ || !handle_) return 0;
  return handle_.core().run(std::move(on_event));
}

AppBuilder::AppBuilder(std::shared_ptr<Backend> backend, std::string invoke_key)
    : backend_(std::move(backend)), invoke_key_(std::move(invoke_key)) {}

AppBuilder& AppBuilder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

AppBuilder& AppBuilder::manage_type(std::type_index type, std::shared_ptr<void> value) {
  states_.emplace_back(type, std::move(value));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

// Moves the collected parts out of the builder, so a builder serves for one build only.
util::Result<App> AppBuilder::build(Context context) {
  auto core = std::make_shared<detail::AppCore>(detail::CoreParts{
      std::move(backend_), std::move(invoke_key_), std::move(context), std::move(services_),
      std::move(states_), std::move(setup_), std::move(invoke_handler_)});
  if (auto status = core->init_services(); !status) return util::fail(status.error());
  App app;
  // Has to be read before the next line moves the core into the handle.
  app.handed_over_ = core->handed_over();
  app.handle_ = AppHandle(std::move(core));
  return app;
}

}  // namespace talvero::framework
