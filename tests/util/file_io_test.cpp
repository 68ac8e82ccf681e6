/*
 * Checks the file helpers against a real file system: error texts, atomic replacement, folder
 * creation and reading. The tests work in fresh folders below the temporary home, except the
 * read-only case, which needs a folder another user can reach. Cases that would change the whole
 * process, such as a file size limit or dropped privileges, run in a forked child that reports
 * back by exit status or pipe.
 */
#include "util/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <csignal>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/disk_order.h"
#include "support/temp_home.h"

namespace talvero::util {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  // Drops the file type bits, so the result compares directly with a mode such as 0600.
  return info.st_mode & 07777;
}

void put(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

std::string get(const fs::path& path) {
  auto read = read_file(path);
  EXPECT_TRUE(read.ok()) << path;
  // A failed read is already recorded as a test failure above; the empty text just lets the test
  // go on.
  return read.ok() ? read.value() : std::string();
}

// Sets a umask for the life of a test and restores the previous one.
class ScopedUmask {
 public:
  // The umask belongs to the whole process and can only be read by setting it, so the old value is
  // kept from the same call.
  explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
  ~ScopedUmask() { umask(previous_); }

 private:
  mode_t previous_;
};

TEST(OsErrorText, SystemTextAndNumber) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(os_error_text(ENOSPC), "No space left on device (os error 28)");
}

TEST(WriteFileAtomically, WritesContentWithTheMode) {
  ScopedUmask mask(022);
  const fs::path dir = testing::make_temp_dir("atomic");
  const fs::path path = dir / "config.json";
  // The NUL in the middle shows that the length, not a terminator, decides how much is written.
  const std::string contents = std::string("{\n  \"a\": 1\n}") + std::string(1, '\0') + "tail";
  Status written = write_file_atomically(path, dir / "config.json.tmp", contents);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(get(path), contents);
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_FALSE(fs::exists(dir / "config.json.tmp"));

  // Replaces an existing file; an empty text is written as an empty file.
  ASSERT_TRUE(write_file_atomically(path, dir / "config.json.tmp", "").ok());
  EXPECT_EQ(get(path), "");
}

// Whether the file is new or replaces one, the rename installs a file already
// on disk and the folder is synced after it.
TEST(WriteFileAtomically, RenamesOnlyASyncedFileAndSyncsTheFolder) {
  const fs::path dir = testing::make_temp_dir("atomic");
  const fs::path path = dir / "config.json";
  const fs::path temp = dir / "config.json.tmp";
  testing::clear_disk_order();
  for (const std::string contents : {"first", "second, longer", ""}) {
    ASSERT_TRUE(write_file_atomically(path, temp, contents).ok());
    EXPECT_EQ(get(path), contents);
  }
  // One replacement for each of the three texts; the first creates the file and the other two
  // replace it.
  EXPECT_EQ(testing::replacements_of(path), 3);
  EXPECT_EQ(testing::unsafe_replacements(path), std::vector<std::string>{});
}

TEST(WriteFileAtomically, LeftoverTempFileGetsTheModeToo) {
  const fs::path dir = testing::make_temp_dir("atomic");
  const fs::path temp = dir / "config.json.tmp";
  put(temp, "a longer leftover from a failed save");
  // Opening an existing file does not change its mode, so without an explicit change the
  // leftover's 0644 would end up on the new file.
  ASSERT_EQ(chmod(temp.c_str(), 0644), 0);
  ASSERT_TRUE(write_file_atomically(dir / "config.json", temp, "new", 0600).ok());
  EXPECT_EQ(get(dir / "config.json"), "new");  // truncated, not overlaid
  EXPECT_EQ(mode_of(dir / "config.json"), 0600u);
}

TEST(WriteFileAtomically, FailureLeavesTheOldFileAndAnswersTheOsError) {
  const fs::path dir = testing::make_temp_dir("atomic");
  const fs::path path = dir / "config.json";
  put(path, "old");

  // Fails before there is a temporary file, because its folder does not exist.
  Status missing_folder = write_file_atomically(path, dir / "missing" / "config.json.tmp", "new");
  ASSERT_FALSE(missing_folder.ok());
  EXPECT_EQ(missing_folder.error(), "No such file or directory (os error 2)");

  fs::create_directory(dir / "a-folder.tmp");
  Status temp_is_folder = write_file_atomically(path, dir / "a-folder.tmp", "new");
  ASSERT_FALSE(temp_is_folder.ok());
  EXPECT_EQ(temp_is_folder.error(), "Is a directory (os error 21)");

  // The temporary file can be written here. The rename is what fails, since a plain file cannot
  // take the place of a folder.
  fs::create_directories(dir / "target-folder" / "child");
  Status rename_fails = write_file_atomically(dir / "target-folder", dir / "x.tmp", "new");
  ASSERT_FALSE(rename_fails.ok());
  EXPECT_EQ(rename_fails.error(), "Is a directory (os error 21)");

  EXPECT_EQ(get(path), "old");
}

// A save that fails must not leave its temporary file beside the old one.
TEST(WriteFileAtomically, FailedWriteOrRenameRemovesTheTemporaryFile) {
  const fs::path dir = testing::make_temp_dir("atomic");
  const fs::path temp = dir / "x.tmp";

  fs::create_directories(dir / "target-folder" / "child");
  ASSERT_FALSE(write_file_atomically(dir / "target-folder", temp, "new").ok());
  EXPECT_FALSE(fs::exists(temp));

  // A write cut short by the file size limit (EFBIG), in a child process so
  // the limit stays there; pieces as the store writes them.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal kills the process at the size limit; ignored, it lets the write
    // return EFBIG as an ordinary error.
    signal(SIGXFSZ, SIG_IGN);
    // The limit is 4 bytes and the first piece, "head ", has 5, so the write already falls short
    // there.
    rlimit limit{4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string_view pieces[] = {"head ", "and the rest"};
    Status status = write_file_atomically(dir / "config.json", temp, pieces);
    // _exit ends the child at once, without going on to the remaining tests or running the
    // parent's exit handlers. The verdict travels in the exit status, because a failed expectation
    // in the child would not reach the parent's report.
    _exit(!status.ok() && status.error() == "File too large (os error 27)" ? 0 : 1);
  }
  int child_status = 0;
  ASSERT_EQ(waitpid(child, &child_status, 0), child);
  EXPECT_TRUE(WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0);
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_FALSE(fs::exists(dir / "config.json"));
}

// Root ignores permission bits, so as root the write runs in a child process
// that has dropped to the "nobody" user. Answers the error text, "" on
// success, or nullopt when privileges could not be dropped.
std::optional<std::string> write_without_privileges(const fs::path& path, const fs::path& temp) {
  // An ordinary user is already held by permission bits, so no child is needed.
  if (geteuid() != 0) {
    Status status = write_file_atomically(path, temp, "new");
    return status.ok() ? std::string() : status.error();
  }
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string answer;
    // The group goes first: once the user id is no longer root, the process may not change its
    // group.
    if (setgid(65534) != 0 || setuid(65534) != 0) {
      // Marks that privileges could not be dropped. It cannot be mistaken for a success, which is
      // empty, or for the text of a system error.
      answer = "!";
    } else {
      Status status = write_file_atomically(path, temp, "new");
      answer = status.ok() ? "" : status.error();
    }
    // On success the answer is empty, so nothing is sent and the parent sees just the end of the
    // pipe.
    ssize_t ignored = write(fds[1], answer.data(), answer.size());
    (void)ignored;
    _exit(0);
  }
  // The parent has to close its own write end, or the read loop below would wait forever for an
  // end of file.
  close(fds[1]);
  std::string answer;
  char buffer[256];
  ssize_t count;
  while ((count = read(fds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<size_t>(count));
  close(fds[0]);
  int wait_status = 0;
  // Collects the child so that it does not stay behind as a zombie; the answer itself came through
  // the pipe.
  waitpid(child, &wait_status, 0);
  if (answer == "!") return std::nullopt;
  return answer;
}

TEST(WriteFileAtomically, ReadOnlyFolderLeavesTheOldFile) {
  // A folder outside the (0700) temporary home, so that "nobody" can reach it.
  std::string pattern = (fs::temp_directory_path() / "talvero-readonly-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  put(dir / "config.json", "old");
  ASSERT_EQ(chmod((dir / "config.json").c_str(), 0644), 0);
  // Without write permission on the folder no temporary file can be created in it, though the old
  // file stays readable.
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);

  std::optional<std::string> answer = write_without_privileges(dir / "config.json", dir / "config.json.tmp");

  // Permissions come back before the checks and the possible skip, so the folder can be emptied
  // and removed whatever the outcome.
  chmod(dir.c_str(), 0755);
  std::string old = get(dir / "config.json");
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (!answer) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(*answer, "Permission denied (os error 13)");
  EXPECT_EQ(old, "old");
}

TEST(CreateDirectories, CreatesMissingAncestorsWithTheMode) {
  ScopedUmask mask(022);
  const fs::path root = testing::make_temp_dir("dirs");
  const fs::path deep = root / "a" / "b" / "c";
  // The util:: prefix matters: with a path argument, a bare call would also find
  // std::filesystem::create_directories.
  Status made = util::create_directories(deep);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(mode_of(root / "a"), 0700u);
  EXPECT_EQ(mode_of(deep), 0700u);
  EXPECT_TRUE(util::create_directories(deep).ok());  // existing is fine
  // The trailing slash gives the path an empty last part, which must not count as a folder to
  // create.
  EXPECT_TRUE(util::create_directories(root / "x" / "y" / "").ok());
  EXPECT_TRUE(fs::is_directory(root / "x" / "y"));
  EXPECT_TRUE(util::create_directories("").ok());

  // Umask 022 takes away write for group and others, which 0750 does not grant, so the mode
  // arrives whole.
  ASSERT_TRUE(util::create_directories(root / "m", 0750).ok());
  EXPECT_EQ(mode_of(root / "m"), 0750u);
}

TEST(CreateDirectories, FileInTheWayIsAnError) {
  const fs::path root = testing::make_temp_dir("dirs");
  put(root / "file", "x");
  // A file at the end of the path answers "File exists"; one in the middle answers "Not a
  // directory", because the path cannot be followed through it.
  Status over_file = util::create_directories(root / "file");
  ASSERT_FALSE(over_file.ok());
  EXPECT_EQ(over_file.error(), "File exists (os error 17)");
  Status below_file = util::create_directories(root / "file" / "sub" / "deeper");
  ASSERT_FALSE(below_file.ok());
  EXPECT_EQ(below_file.error(), "Not a directory (os error 20)");
}

TEST(ReadFile, BytesAndErrors) {
  const fs::path dir = testing::make_temp_dir("read");
  // The length is given because a plain literal would end at its NUL.
  const std::string bytes("a\0b\xff\n", 5);
  put(dir / "f", bytes);
  EXPECT_EQ(get(dir / "f"), bytes);

  auto missing = read_file(dir / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

  // On Linux a folder can be opened for reading and fails at the first read, so a check of the
  // opening alone would miss this.
  auto folder = read_file(dir);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace talvero::util
