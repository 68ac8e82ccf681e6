/*
 * Takes the place of fsync, fdatasync and rename in the test program: each wrapper adds an event
 * to one shared list and passes the call on to the C library. The position in that list is the
 * only notion of time. The queries read it under the same mutex, and a test clears it before the
 * steps it wants to judge.
 */
#include "support/disk_order.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace talvero::testing {

namespace {

// What identifies a file's contents for this purpose: the file, its size and
// the time of its last change.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long changed_ns = 0;
  bool folder = false;

  // Leaves out size and time, because a folder's modification time moves with each rename inside
  // it. Full equality is for the renamed file, where a write after the sync must count as a
  // different state.
  bool same_file(const FileState& other) const { return device == other.device && inode == other.inode; }
  bool operator==(const FileState&) const = default;
};

FileState state_of(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size,
          static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec, S_ISDIR(info.st_mode)};
}

struct Event {
  enum Kind { Sync, Rename } kind;
  FileState file;       // the synced file, or the renamed one as it was renamed
  std::string target;   // of a rename
};

struct Record {
  std::mutex mutex;
  std::vector<Event> events;
};

// Built on first use, so a call made while other static objects are still being set up finds it
// ready.
Record& record() {
  static Record instance;
  return instance;
}

void note(Event event) {
  std::lock_guard lock(record().mutex);
  record().events.push_back(std::move(event));
}

// RTLD_NEXT skips this program's own definition. An ordinary lookup could find the wrapper again
// and recurse without end.
template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Makes different spellings of a path comparable: "/tmp/a/../b" becomes "/tmp/b". This works on
// the text alone, so symbolic links are not followed.
std::string normal(const std::filesystem::path& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

void note_sync(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) == 0) note({Event::Sync, state_of(info), {}});
}

void note_rename(const struct stat& renamed, const char* target) { note({Event::Rename, state_of(renamed), normal(target)}); }

}  // namespace

void clear_disk_order() {
  std::lock_guard lock(record().mutex);
  record().events.clear();
}

int replacements_of(const std::filesystem::path& target) {
  std::lock_guard lock(record().mutex);
  const std::string wanted = normal(target);
  return static_cast<int>(std::count_if(record().events.begin(), record().events.end(), [&](const Event& event) {
    return event.kind == Event::Rename && event.target == wanted;
  }));
}

std::vector<std::string> unsafe_replacements(const std::filesystem::path& target) {
  const std::string wanted = normal(target);
  struct stat folder_info {};
  // Counts as a finding even when no rename was noted.
  if (::stat(std::filesystem::path(wanted).parent_path().c_str(), &folder_info) != 0) return {"no folder"};
  const FileState folder = state_of(folder_info);

  std::lock_guard lock(record().mutex);
  const auto& events = record().events;
  std::vector<std::string> unsafe;
  for (std::size_t index = 0; index < events.size(); ++index) {
    const Event& rename = events[index];
    if (rename.kind != Event::Rename || rename.target != wanted) continue;
    // Searches only the events before the rename and, below, only those after it. For "sync file,
    // rename, sync folder" both searches succeed and nothing is reported; with the folder synced
    // first, the second one fails.
    const bool file_synced = std::any_of(events.begin(), events.begin() + static_cast<long>(index),
                                         [&](const Event& sync) { return sync.kind == Event::Sync && sync.file == rename.file; });
    const bool folder_synced = std::any_of(events.begin() + static_cast<long>(index) + 1, events.end(),
                                           [&](const Event& sync) { return sync.kind == Event::Sync && sync.file.same_file(folder); });
    const std::string which = "rename " + std::to_string(index) + " over " + wanted;
    if (!file_synced) unsafe.push_back(which + ": the renamed file was not synced as renamed");
    if (!folder_synced) unsafe.push_back(which + ": the folder was not synced after it");
  }
  return unsafe;
}

}  // namespace talvero::testing

// Noted, then made as usual.

extern "C" int fsync(int fd) {
  static const auto call = talvero::testing::real<int (*)(int)>("fsync");
  talvero::testing::note_sync(fd);
  return call(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto call = talvero::testing::real<int (*)(int)>("fdatasync");
  talvero::testing::note_sync(fd);
  return call(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto call = talvero::testing::real<int (*)(const char*, const char*)>("rename");
  struct stat info {};
  // Taken before the call, since the old name is gone afterwards. lstat describes a link itself,
  // which is what rename moves.
  const bool known = ::lstat(from, &info) == 0;
  const int result = call(from, to);
  if (result == 0 && known) talvero::testing::note_rename(info, to);
  return result;
}
