// The store file under sudden death: a helper process saves two records in
// turn through `save_store` and is killed with SIGKILL at random moments.
// SIGKILL ends the process, not the machine: the kernel still writes out what
// the process handed it, so this proves the write-rename order and the
// temporary-file handling, not durability across a power loss (that rests on
// the fsync of the file and the folder, which no test here can cut).

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "alternating_records.h"
#include "store/load_store.h"
#include "store/store_cells.h"
#include "support/temp_home.h"
#include "util/clock.h"

extern char** environ;

namespace talvero::store {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_if_present(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the helper on `folder`, waits until it is about to save for the
// first time and then until `saves` saves have finished, lets it run for
// `run_for` more, then kills it.
void run_and_kill(const fs::path& folder, int saves, std::chrono::microseconds run_for) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::string program = TALVERO_SAVE_LOOP;
  std::string folder_text = folder.string();
  char* argv[] = {program.data(), folder_text.data(), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  ASSERT_EQ(spawned, 0);

  int signals = 0;
  char byte = 0;
  while (signals < 1 + saves && ::read(pipe_fds[0], &byte, 1) == 1) ++signals;
  // The random moment of the kill: one save of this record takes some
  // milliseconds (most of it in fsync), so kills spread over the write, the
  // fsyncs and the rename.
  std::this_thread::sleep_for(run_for);
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(pipe_fds[0]);
  ASSERT_EQ(signals, 1 + saves) << "the helper stopped saving";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the helper ended by itself";
}

// A kill at any moment leaves `config.json` absent (only before the first
// save finished) or exactly one of the two records, and a left-over
// `config.json.tmp` neither stops nor alters the next start, nor the next
// helper's saves (the folder is used again).
TEST(StoreCrashConsistency, KilledSavesLeaveACompleteRecordAndAHarmlessTemporaryFile) {
  const std::string texts[] = {stored_app_data_text(testing::alternating_record(0)),
                               stored_app_data_text(testing::alternating_record(1))};
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> saves_first(0, 1);
  std::uniform_int_distribution<int> micros(0, 10000);
  constexpr int kRounds = 200;
  int absent = 0, complete = 0, leftover_temp = 0;
  fs::path folder;

  for (int round = 0; round < kRounds; ++round) {
    // Every third round starts on an empty folder, so kills also land in the first save.
    if (round % 3 == 0 || folder.empty()) folder = talvero::testing::make_temp_dir("crash");
    const bool first_save = !fs::exists(folder / "config.json");
    std::chrono::microseconds run_for(micros(random));
    ASSERT_NO_FATAL_FAILURE(run_and_kill(folder, saves_first(random), run_for));

    auto text = read_if_present(folder / "config.json");
    if (!text) {
      ASSERT_TRUE(first_save) << "a saved store vanished, round " << round;
      ++absent;
    } else {
      ASSERT_TRUE(*text == texts[0] || *text == texts[1])
          << "round " << round << " after " << run_for.count() << " us left " << text->size() << " bytes";
      ++complete;
    }

    if (fs::exists(folder / "config.json.tmp")) {
      ++leftover_temp;
      util::ManualClock clock;
      auto loaded = load_store(folder, default_settings(), clock);
      ASSERT_TRUE(loaded.ok()) << loaded.error();
      if (text) {
        EXPECT_EQ(loaded.value().data, parse_stored_app_data(*text).value());
        EXPECT_EQ(read_if_present(folder / "config.json"), text) << "the start rewrote the store";
      } else {
        folder.clear();  // the start wrote its default record there: begin afresh
      }
    }
  }
  std::cout << "[crash-consistency] " << kRounds << " kills: " << absent << " left no store (first save), "
            << complete << " a complete record, " << leftover_temp << " a left-over config.json.tmp\n";
  EXPECT_GT(complete, 0);
}

}  // namespace
}  // namespace talvero::store
