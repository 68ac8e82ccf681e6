/*
 * Makes the data that the desktop benchmarks start on and points the environment at it.
 * make_bench_home writes the record composed by bench_store, history included, to a config.json in
 * a new temporary folder. use_bench_home then changes this process's variables, so it has to run
 * before anything that reads them, child processes included.
 */
#include "bench_store.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace talvero::bench {

namespace fs = std::filesystem;
using util::Json;

Json bench_store(int history_items) {
  std::ifstream in(TALVERO_BENCH_FRESH_STORE);
  Json record = Json::parse(in);
  record["settings"]["transcriptionMode"] = "remote";
  record["onboardingCompleted"] = true;
  record["hasSignedInBefore"] = true;
  record["cachedAuthState"] = {{"authenticated", true},
                               {"offline", false},
                               {"needsOnboarding", false},
                               {"user", {{"id", "user-1"}, {"onboardingCompleted", true}}},
                               {"profile", nullptr},
                               {"lastSyncedAt", "2026-01-01T00:00:00Z"}};
  Json dictionary = Json::array();
  for (int i = 0; i < 300; ++i) {
    dictionary.push_back({{"from", "word " + std::to_string(i)}, {"to", "Word" + std::to_string(i)}});
  }
  record["settings"]["dictionary"] = std::move(dictionary);
  record["transcriptionHistory"] = bench_history(history_items);
  return record;
}

Json bench_history(int items) {
  Json history = Json::array();
  for (int i = 0; i < items; ++i) {
    // Milliseconds since the Unix epoch. Item 2 gets 1767225600000 + 120000 = 1767225720000, which
    // is also its id, so ids differ within one history. A double holds integers of this size
    // exactly, so the cast loses nothing.
    const double at = 1767225600000.0 + i * 60000.0;
    history.push_back({{"id", std::to_string(static_cast<long long>(at))},
                       {"text", "A dictated sentence of moderate length, number " + std::to_string(i) + "."},
                       {"timestamp", at},
                       {"duration", 3.5},
                       {"mode", "remote"}});
  }
  return history;
}

fs::path make_bench_home(int history_items) {
  // mkdtemp writes the final name over the X's, so this must be a writable array. On failure the
  // caller gets an empty path.
  char pattern[] = "/tmp/talvero-bench-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return {};
  const fs::path home = made;
  const fs::path data = home / "XDG_DATA_HOME" / "com.talverohq.desktop";
  fs::create_directories(data);
  // The temporary stream closes at the end of this statement, so the file is written out before
  // the path is returned.
  std::ofstream(data / "config.json") << bench_store(history_items).dump();
  return home;
}

void use_bench_home(const fs::path& home) {
  setenv("HOME", home.c_str(), 1);
  // Each folder is named after its variable, which is how XDG_DATA_HOME meets the folder made by
  // make_bench_home.
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    setenv(name, (home / name).c_str(), 1);
  }
  setenv("API_BASE_URL", "http://127.0.0.1:9", 1);
}

}  // namespace talvero::bench
