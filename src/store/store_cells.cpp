/*
 * Builds the starting record in memory, without reading or writing a file.
 */
#include "store/store_cells.h"

#include "store/settings.h"

namespace talvero::store {

StoreCells::StoreCells() : record(default_stored_app_data(default_settings())) {}

}  // namespace talvero::store
