// Saves the two alternating records into "<folder>/config.json" through
// `save_store`, over and over, until it is killed. Writes one byte to its
// standard output just before the first save and one after each save, so the
// test can choose how many saves to let finish.

#include <unistd.h>

#include <cstdio>

#include "alternating_records.h"
#include "store/store_cells.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_save_loop FOLDER\n");
    return 2;
  }
  using namespace talvero::store;
  const StoredAppData records[] = {testing::alternating_record(0), testing::alternating_record(1)};
  StoreCells store;
  store.path.set(std::filesystem::path(argv[1]) / "config.json");
  if (::write(STDOUT_FILENO, "s", 1) != 1) return 1;
  for (unsigned n = 0;; ++n) {
    store.record.set(records[n % 2]);
    if (auto saved = save_store(store); !saved) {
      std::fprintf(stderr, "save failed: %s\n", saved.error().c_str());
      return 1;
    }
    if (::write(STDOUT_FILENO, "s", 1) != 1) return 1;
  }
}
