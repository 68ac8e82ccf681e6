#pragma once
// The application's managed state: the cells of each layer, shared by every
// copy of the handle. A cell is locked only while its value is read or
// changed; no code holds two cells at once.

#include <memory>

#include "backend/session_cells.h"
#include "store/store_cells.h"
#include "util/serial_worker.h"
#include "util/stop_on_drop.h"

namespace talvero::app {

struct AppState {
  std::shared_ptr<store::StoreCells> store = std::make_shared<store::StoreCells>();
  std::shared_ptr<backend::SessionCells> session = std::make_shared<backend::SessionCells>();
  // The account and session commands run here one at a time, in the order the
  // pages asked for them, so two of them never race on the session.
  std::shared_ptr<util::SerialWorker> account_commands = std::make_shared<util::SerialWorker>("account command");
  // The keyboard threads run detached and end when the application's state goes.
  util::StopOnDrop keyboard_threads_stop;
};

}  // namespace talvero::app
