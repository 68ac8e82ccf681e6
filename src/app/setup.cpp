#include "app/setup.h"

namespace talvero::app {

util::Status setup_app(framework::AppHandle /*app*/) {
  // Nothing to bring up yet. Only the store steps may fail the start; every
  // other step reports its failure and lets the start go on.
  return {};
}

}  // namespace talvero::app
