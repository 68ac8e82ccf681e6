#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/store_cells.h"
#include "store/load_store.h"
#include "store/settings.h"
#include "store/stored_app_data.h"
#include "support/disk_order.h"
#include "support/temp_home.h"
#include "util/clock.h"
#include "util/file_io.h"

namespace talvero::store {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

TEST(SaveStore, BeforeLoadingAnswersNotInitializedAndWritesNothing) {
  StoreCells store;
  util::Status status = save_store(store);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Store is not initialized");
  EXPECT_EQ(store.record.get(), default_stored_app_data(default_settings()));
}

TEST(SaveStore, WritesTheRecordPrivatelyIntoNewFolders) {
  StoreCells store;
  fs::path folder = testing::make_temp_dir("save") / "com.talverohq.desktop";
  fs::path path = folder / "config.json";
  store.path.set(path);
  store.record.with([](StoredAppData& record) { record.onboarding_completed = true; });

  ASSERT_TRUE(save_store(store).ok());
  EXPECT_EQ(read_text(path), stored_app_data_text(store.record.get()));
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_FALSE(fs::exists(folder / "config.json.tmp"));
}

// Every path that writes the store file (a start that sets an unreadable
// file aside and writes the defaults, a save after a change, a direct
// write) renames only a file already on disk over it, and syncs the folder
// after: a power failure leaves the old or the new store, never a short one.
TEST(SaveStore, EverySavePathInstallsOnlyAFileAlreadyOnDisk) {
  fs::path folder = testing::make_temp_dir("durable") / "com.talverohq.desktop";
  fs::path path = folder / "config.json";
  fs::create_directories(folder);
  std::ofstream(path) << "not json";
  testing::clear_disk_order();

  util::ManualClock clock;
  auto loaded = load_store(folder, default_settings(), clock);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  StoreCells store;
  store.path.set(path);
  store.record.set(loaded.value().data);
  store.record.with([](StoredAppData& record) { record.onboarding_completed = true; });
  ASSERT_TRUE(save_store(store).ok());
  ASSERT_TRUE(write_store_file(path, store.record.get()).ok());

  EXPECT_GE(testing::replacements_of(path), 3);
  EXPECT_EQ(testing::unsafe_replacements(path), std::vector<std::string>{});
  EXPECT_EQ(read_text(path), stored_app_data_text(store.record.get()));
}

TEST(WriteStoreFile, NameWithoutExtensionGetsJsonTmp) {
  fs::path path = testing::make_temp_dir("plain") / "store";
  ASSERT_TRUE(write_store_file(path, default_stored_app_data(Json::object())).ok());
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path.parent_path() / "store.json.tmp"));
}

// A failed write must answer the system's error and keep the previous file.
TEST(WriteStoreFile, FailureKeepsThePreviousFile) {
  fs::path folder = testing::make_temp_dir("fail");
  fs::path path = folder / "config.json";
  StoredAppData old_record = default_stored_app_data(default_settings());
  ASSERT_TRUE(write_store_file(path, old_record).ok());
  const std::string old_text = read_text(path);
  StoredAppData new_record = old_record;
  new_record.has_signed_in_before = true;

  // The temporary file cannot be created where a folder stands.
  fs::create_directory(folder / "config.json.tmp");
  util::Status blocked = write_store_file(path, new_record);
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(), "Is a directory (os error 21)");
  EXPECT_EQ(read_text(path), old_text);
  fs::remove(folder / "config.json.tmp");

  // The data folder cannot be created below a regular file.
  util::Status not_a_folder = write_store_file(path / "sub" / "config.json", new_record);
  ASSERT_FALSE(not_a_folder.ok());
  EXPECT_EQ(not_a_folder.error(), "Not a directory (os error 20)");
  EXPECT_EQ(read_text(path), old_text);

  // A folder without write permission (root ignores permissions).
  if (::geteuid() != 0) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    util::Status read_only = write_store_file(path, new_record);
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_FALSE(read_only.ok());
    EXPECT_EQ(read_only.error(), "Permission denied (os error 13)");
    EXPECT_EQ(read_text(path), old_text);
  }
}

// Saves from several threads must never leave a torn file, and the file must
// end with the latest record, not an older copy.
TEST(SaveStore, ConcurrentSavesKeepTheFileWholeAndCurrent) {
  StoreCells store;
  fs::path path = testing::make_temp_dir("concurrent") / "config.json";
  store.path.set(path);
  std::vector<Json> items;
  for (int i = 0; i < 200; ++i) items.push_back(Json{{"id", std::to_string(i)}, {"text", "x"}});
  store.record.with([&](StoredAppData& record) { record.transcription_history = std::move(items); });
  ASSERT_TRUE(save_store(store).ok());

  std::atomic<bool> writers_done{false};
  std::atomic<int> torn_reads{0};
  std::thread reader([&] {
    while (!writers_done.load()) {
      auto text = util::read_file(path);
      if (!text.ok() || !parse_stored_app_data(text.value()).ok()) ++torn_reads;
    }
  });

  constexpr int kThreads = 6;
  constexpr int kSavesPerThread = 40;
  std::vector<std::thread> writers;
  std::atomic<int> failed_saves{0};
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kSavesPerThread; ++i) {
        store.record.with([&](StoredAppData& record) { record.sync_suppressed_until_ms = t * 1000 + i; });
        if (!save_store(store).ok()) ++failed_saves;
      }
    });
  }
  for (auto& writer : writers) writer.join();
  writers_done = true;
  reader.join();

  EXPECT_EQ(failed_saves.load(), 0);
  EXPECT_EQ(torn_reads.load(), 0);
  auto final_text = util::read_file(path);
  ASSERT_TRUE(final_text.ok());
  auto final_record = parse_stored_app_data(final_text.value());
  ASSERT_TRUE(final_record.ok());
  EXPECT_EQ(final_record.value(), store.record.get());
}

}  // namespace
}  // namespace talvero::store
