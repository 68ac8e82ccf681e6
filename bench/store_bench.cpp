// The store at 0, 1,000 and 10,000 history items (about 5 MB at 10,000),
// each row beside its floor measured in the same run, app and floor
// interleaved run by run:
//   save_store     against writing the same bytes atomically (temporary file,
//                  fsync, rename, folder fsync);
//   read_settings  (with its answer serialised, as `get_settings` answers it)
//                  against serialising the same answer alone;
//   load_store     against parsing the same bytes with the JSON library alone.
//
// Usage: store_bench [RUNS] [FOLDER]   (FOLDER defaults to a new one under /tmp)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/load_store.h"
#include "store/settings.h"
#include "store/store_cells.h"
#include "store/stored_app_data.h"
#include "util/clock.h"
#include "util/file_io.h"
#include "util/json.h"
#include "figures.h"

namespace {

using talvero::bench::median;
using talvero::bench::ms;

using namespace talvero;
using Steady = std::chrono::steady_clock;
using util::Json;

double timed(const std::function<void()>& work) {
  const auto started = Steady::now();
  work();
  return ms(Steady::now() - started);
}

// Dictation-sized texts: mostly ASCII prose, some accents, quotes and line breaks.
std::string item_text(std::size_t index, std::size_t length) {
  static const char* const kWords[] = {"the",     "meeting", "moved", "to",       "Thursday", "café", "résumé",
                                       "naïve",   "\"quoted\"", "and",  "schedule", "follow-up", "über", "data\n",
                                       "project", "review",  "team",  "Straße",   "notes",    "ok,"};
  std::string text;
  for (std::size_t word = index; text.size() < length; ++word) {
    if (!text.empty()) text.push_back(' ');
    text += kWords[(word * 7 + index) % std::size(kWords)];
  }
  return text;
}

// A normalised store whose history holds `count` items like the pipeline's.
store::StoredAppData realistic_record(std::size_t count) {
  store::StoredAppData record = store::default_stored_app_data(store::default_settings());
  record.migrated_from_electron = "electron-v1";
  record.cached_auth_state = Json{{"authenticated", true}, {"offline", false}, {"needsOnboarding", false}};
  const double start_ms = 1735689600000.0;
  std::vector<Json> items;
  for (std::size_t i = 0; i < count; ++i) {
    Json item = {
        {"id", std::to_string(static_cast<std::uint64_t>(start_ms) + i * 60000)},
        {"text", item_text(i, 190 + (i % 7) * 20)},
        {"timestamp", start_ms + static_cast<double>(i) * 60000.0},
        {"duration", 3.5 + static_cast<double>(i % 40) * 0.25},
        {"mode", i % 3 == 0 ? "remote" : "local"},
        {"kind", i % 10 == 0 ? "assistant" : "transcription"},
    };
    if (i % 10 == 0) {
      item["question"] = "What does the note say about " + item_text(i + 1, 40) + "?";
    } else if (i % 3 == 0) {
      item["originalText"] = item_text(i + 2, 200);
    }
    items.push_back(std::move(item));
  }
  // In the form the store keeps after loading it (these items are already clean).
  record.transcription_history = store::History::normalized(std::move(items), util::SystemClock());
  return record;
}

struct Row {
  std::vector<double> app;
  std::vector<double> floor;
};

// App and floor once each, in alternating order from run to run so neither
// always meets the disk or the caches as the other left them.
void measure(int run, Row& row, const std::function<void()>& app, const std::function<void()>& floor) {
  double app_ms = 0;
  double floor_ms = 0;
  if (run % 2 == 0) {
    app_ms = timed(app);
    floor_ms = timed(floor);
  } else {
    floor_ms = timed(floor);
    app_ms = timed(app);
  }
  if (run < 0) return;  // warm-up
  row.app.push_back(app_ms);
  row.floor.push_back(floor_ms);
}

void print_row(const char* name, std::size_t count, const Row& row, std::size_t bytes) {
  const double app = median(row.app);
  const double floor = median(row.floor);
  std::printf("%-14s %6zu items %8.2f MB | app %8.2f ms | floor %8.2f ms | ratio %5.2f\n", name, count,
              static_cast<double>(bytes) / 1e6, app, floor, floor > 0 ? app / floor : 0.0);
}

void fail(const std::string& what) {
  std::fprintf(stderr, "store_bench: %s\n", what.c_str());
  std::exit(1);
}

// One size: the record installed in a store whose file lives in its own folder.
struct Case {
  std::size_t count = 0;
  std::filesystem::path folder;
  store::StoreCells cells;
  std::string bytes;  // the file text of the record
  Json answer;        // the settings snapshot as `get_settings` answers it
  Row save, read, load;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  std::filesystem::path root;
  if (argc > 2) {
    root = argv[2];
  } else {
    char pattern[] = "/tmp/store-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) fail("cannot make a folder under /tmp");
    root = pattern;
  }
  const util::SystemClock clock;

  std::vector<std::unique_ptr<Case>> cases;
  for (std::size_t count : {std::size_t{0}, std::size_t{1000}, std::size_t{10000}}) {
    auto made = std::make_unique<Case>();
    made->count = count;
    made->folder = root / ("items-" + std::to_string(count));
    std::filesystem::create_directories(made->folder);
    made->cells.record.set(realistic_record(count));
    made->cells.path.set(made->folder / "config.json");
    made->bytes = store::stored_app_data_text(made->cells.record.get());
    made->answer = store::read_settings(made->cells, clock);
    if (auto saved = store::save_store(made->cells); !saved) fail(saved.error());
    cases.push_back(std::move(made));
  }

  for (int run = -1; run < runs; ++run) {  // run -1 warms caches and the allocator
    for (auto& c : cases) {
      const auto floor_path = c->folder / "floor.json";
      const auto floor_temp = c->folder / "floor.json.tmp";
      measure(
          run, c->save,
          [&] {
            if (auto saved = store::save_store(c->cells); !saved) fail(saved.error());
          },
          [&] {
            if (auto written = util::write_file_atomically(floor_path, floor_temp, c->bytes, 0600); !written)
              fail(written.error());
          });

      std::size_t sink = 0;
      measure(
          run, c->read, [&] { sink += util::to_json_text(store::read_settings(c->cells, clock)).size(); },
          [&] { sink += util::to_json_text(c->answer).size(); });

      measure(
          run, c->load,
          [&] {
            auto loaded = store::load_store(c->folder, store::default_settings(), clock);
            if (!loaded) fail(loaded.error());
            sink += loaded.value().data.transcription_history.size();
          },
          [&] { sink += Json::parse(c->bytes).size(); });
      if (sink == 0) fail("nothing read");
    }
  }

  std::printf("store at 0 / 1,000 / 10,000 history items, %d interleaved runs (medians), folder %s\n", runs,
              root.c_str());
  for (auto& c : cases) print_row("save_store", c->count, c->save, c->bytes.size());
  for (auto& c : cases) print_row("read_settings", c->count, c->read, c->bytes.size());
  for (auto& c : cases) print_row("load_store", c->count, c->load, c->bytes.size());
  if (argc <= 2) std::filesystem::remove_all(root);
  return 0;
}
