// Model downloads from the fake backend standing in for the model host, with
// archives packed by the system tar in the test. Every test also checks that
// nothing is left in the temporary folder.

#include "speech/model_download.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>

#include "speech/archive_fetch.h"
#include "speech/download_progress.h"
#include "speech/run_program.h"
#include "support/fake_backend/fake_backend.h"
#include "support/temp_home.h"
#include "util/file_io.h"

namespace talvero::speech {
namespace {

namespace fs = std::filesystem;
using testing::FakeAnswer;
using testing::FakeBackend;
using util::Json;

// The sink in download() checks the name of each event against this, so an event sent under
// another name fails the test that triggered it.
const char* const kEvent = "parakeet:download-progress";

// Creates the missing parent folders first and replaces a file that already exists. A failed write
// is not reported here; it shows up later, when the content is compared.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// An unreadable file reads as "<missing>", so a comparison fails with a telling text instead of
// ending the test on an empty value.
std::string read_bytes(const fs::path& path) { return util::read_file(path).value_or("<missing>"); }

// Bytes that do not compress, so that the archive spans several chunks.
std::string noise(std::size_t size) {
  // The fixed seed gives the same bytes in each run, which keeps the archive size, and with it the
  // chunk counts and percentages checked below, steady.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(random() & 0xff);
  return bytes;
}

// The four Parakeet files in `folder`; the encoder is `encoder_bytes`.
void write_model(const fs::path& folder, const std::string& encoder_bytes = "encoder") {
  write_file(folder / "encoder-model.int8.onnx", encoder_bytes);
  write_file(folder / "decoder_joint-model.int8.onnx", "joint");
  write_file(folder / "nemo128.onnx", "nemo");
  write_file(folder / "vocab.txt", "<blk> 0\n");
}

// tar.gz of `members` of `folder`, as bytes.
std::string pack(const fs::path& folder, std::vector<std::string> members = {"."}, bool keep_dot_dot = false) {
  // The archive gets a folder apart from `folder`: the default member "." would otherwise take in
  // the archive while tar is still writing it.
  fs::path archive = testing::make_temp_dir("archive") / "model.tar.gz";
  // Tar normally strips a leading "../" from member names; P keeps it, which is how the test gets
  // a member that points out of its folder. With -C the names are relative to `folder`.
  std::vector<std::string> arguments{"tar", keep_dot_dot ? "-czPf" : "-czf", archive.string(), "-C", folder.string()};
  arguments.insert(arguments.end(), members.begin(), members.end());
  auto packed = run_program(arguments);
  // The ASSERT macros need a function that returns void, so this can only be an EXPECT. ok() comes
  // first because value() has an exit status to show only if tar could be run.
  EXPECT_TRUE(packed.ok() && packed.value().exit_status == 0);
  return read_bytes(archive);
}

// Gives each test its own support, packing and temporary folders and a fake backend. A test packs
// a model, serves the archive, calls download() and then looks at the answer, the recorded events
// and the `installed` folder.
class ModelDownloadTest : public ::testing::Test {
 protected:
  // Members are built before SetUp runs, so `temp` already exists when the variable is pointed at
  // it.
  void SetUp() override { setenv("TMPDIR", temp.c_str(), 1); }
  // Runs even when a failed ASSERT ended the test body early, so the check for leftovers covers
  // failed and cancelled downloads as well as good ones.
  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(temp)) << "temporary files were left behind";
    unsetenv("TMPDIR");
  }

  // The path has to be the one download_model requests for PARAKEET_MODEL. Tests that loop over
  // cases call this again before each download and rely on the latest answer being the one served.
  void serve(FakeAnswer answer) { backend.answer("GET", "/parakeet-v3-int8.tar.gz", std::move(answer)); }
  void serve_archive(const std::string& bytes) { serve(FakeAnswer(200, bytes, "application/gzip")); }

  // Runs one download to its end and returns its JSON answer. Neither `events` nor `cancel` is
  // reset here, so a test that reads the events or cancels should call this once.
  Json download() {
    util::EventSink sink = [this](std::string_view name, const Json& payload) {
      std::lock_guard lock(mutex);
      EXPECT_EQ(name, kEvent);
      events.push_back(payload);
      // The connecting event and the first downloading event both carry a count of 0, so waiting
      // for a count above 0 sets the flag only once body bytes have arrived. Each payload must
      // therefore have a "downloaded" field.
      if (cancel_after_first_chunk && payload["downloaded"].get<std::uint64_t>() > 0) cancel.store(true);
    };
    return download_model(PARAKEET_MODEL, backend.base_url(), support, cancel, sink);
  }
  std::vector<std::string> stages() const {
    std::vector<std::string> names;
    for (const auto& event : events) names.push_back(event["stage"]);
    return names;
  }

  FakeBackend backend;
  fs::path temp = testing::make_temp_dir("tmp");
  fs::path support = testing::make_temp_dir("support");
  // Spelled out rather than taken from the model's description, so a change of the install
  // location fails here. It is built from `support`, which must stay declared above it. The folder
  // itself is not created.
  fs::path installed = support / "parakeet-models" / "parakeet-tdt-0.6b-v3-int8";
  fs::path packing = testing::make_temp_dir("packing");
  std::atomic<bool> cancel{false};
  bool cancel_after_first_chunk = false;
  std::mutex mutex;
  std::vector<Json> events;
};

// The cases sit on the edges: 13.1072 gives 13, exactly 0.5 gives 1 where rounding to even would
// give 0, and 1 of 201 is 0.4975 and gives 0. A total of 0 gives 0 instead of a division by zero.
TEST(DownloadPercent, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(download_percent(131072, 1000000), 13.0);
  EXPECT_EQ(download_percent(1, 200), 1.0);
  EXPECT_EQ(download_percent(1, 201), 0.0);
  EXPECT_EQ(download_percent(5, 0), 0.0);
  EXPECT_EQ(download_percent(7, 7), 100.0);
}

TEST_F(ModelDownloadTest, InstallsAndReportsEveryChunk) {
  write_model(installed);
  write_file(installed / "stale.txt", "old");
  const std::string encoder = noise(600000);
  write_model(packing, encoder);
  const std::string archive = pack(packing);
  // More than two chunks means at least three chunk events, of which the last may be shorter than
  // a full chunk.
  ASSERT_GT(archive.size(), 2 * kDownloadChunkBytes);
  serve_archive(archive);

  Json answer = download();
  EXPECT_EQ(answer, (Json{{"success", true}, {"modelPath", installed.string()}}));
  EXPECT_EQ(read_bytes(installed / "encoder-model.int8.onnx"), encoder);
  EXPECT_EQ(read_bytes(installed / "vocab.txt"), "<blk> 0\n");
  EXPECT_FALSE(fs::exists(installed / "stale.txt"));  // the old folder was replaced, not merged

  const std::uint64_t total = archive.size();
  std::vector<Json> expected{download_progress(DownloadStage::connecting, 0, 0, 0),
                             download_progress(DownloadStage::downloading, 0, total, 0)};
  // Builds one event for each full chunk and one for the rest. With chunks of 262144 and a total
  // of 600000 the counts are 262144, 524288 and 600000. A total that is an exact multiple ends on
  // its last full chunk, with no extra event.
  for (std::uint64_t count = kDownloadChunkBytes;; count += kDownloadChunkBytes) {
    count = std::min(count, total);
    expected.push_back(download_progress(DownloadStage::downloading, count, total, download_percent(count, total)));
    if (count == total) break;
  }
  // After the body is complete the counts fall back to 0 while the percentage stays at 100.
  for (auto stage : {DownloadStage::extracting, DownloadStage::installing, DownloadStage::ready}) {
    expected.push_back(download_progress(stage, 0, 0, 100));
  }
  // Comparing the whole lists also catches an extra, missing or misplaced event, and makes the
  // reports follow full chunks rather than the sizes in which the network delivers data.
  EXPECT_EQ(events, expected);
  // The two events before this one have a count of 0. The literal 44 holds for archives of roughly
  // 589,100 to 602,600 bytes, so changing the size of the noise above means changing it too.
  EXPECT_EQ(events[2]["percent"], 44.0);  // 262144 of about 600 kB
}

TEST_F(ModelDownloadTest, UnknownSizeKeepsTotalAndPercentAtZero) {
  // 300000 bytes that do not compress make an archive just over one chunk, as the last check
  // needs.
  write_model(packing, noise(300000));
  serve(FakeAnswer(200, pack(packing), "application/gzip").without_length());
  EXPECT_EQ(download()["success"], true);
  std::uint64_t last = 0;
  for (const auto& event : events) {
    if (event["stage"] != "downloading") continue;
    EXPECT_EQ(event["total"], 0);
    EXPECT_EQ(event["percent"], 0.0);
    EXPECT_GE(event["downloaded"].get<std::uint64_t>(), last);
    last = event["downloaded"];
  }
  // Also proves that the loop saw downloading events: without them `last` would still be 0.
  EXPECT_GT(last, kDownloadChunkBytes);
}

TEST_F(ModelDownloadTest, FailingStatusIsADownloadFailure) {
  serve(FakeAnswer(404, "missing", "text/plain"));
  Json answer = download();
  EXPECT_EQ(answer["success"], false);
  EXPECT_TRUE(answer["error"].get<std::string>().starts_with("Download failed: HTTP status client error (404"))
      << answer;
  // The downloading stage is not announced for a failing status, so the error page is never
  // reported as progress.
  EXPECT_EQ(stages(), (std::vector<std::string>{"connecting"}));
}

TEST_F(ModelDownloadTest, CancelStopsAtTheNextChunkAndKeepsTheInstalledModel) {
  write_model(installed, "old encoder");
  // Over three chunks long, so there is still body left to fetch when the flag is set after the
  // first one.
  write_model(packing, noise(900000));
  serve_archive(pack(packing));
  cancel_after_first_chunk = true;

  EXPECT_EQ(download(), (Json{{"success", false}, {"error", "Download cancelled"}}));
  // No extracting event follows, which shows that the cancelled archive was not unpacked.
  EXPECT_EQ(stages().back(), "downloading");
  EXPECT_EQ(read_bytes(installed / "encoder-model.int8.onnx"), "old encoder");
}

// The model may lie at the top of the archive or one folder down. Two folders down is not searched
// and gives the same answer as an archive without a model.
TEST_F(ModelDownloadTest, ArchiveLayouts) {
  struct Case {
    const char* model_folder;  // inside the packed folder
    bool installs;
  };
  for (const auto& c : {Case{".", true}, Case{"model", true}, Case{"outer/model", false}}) {
    // Without this the files installed by the previous case would satisfy the check for
    // nemo128.onnx.
    fs::remove_all(installed);
    fs::remove_all(packing);
    write_model(packing / c.model_folder);
    // A plain file beside the model folder must not hinder the search for it.
    write_file(packing / "README", "not a folder");
    serve_archive(pack(packing));
    Json answer = download();
    if (c.installs) {
      EXPECT_EQ(answer["success"], true) << c.model_folder << answer;
      EXPECT_TRUE(fs::exists(installed / "nemo128.onnx"));
    } else {
      EXPECT_EQ(answer, (Json{{"success", false}, {"error", std::string(kNoModelFilesText)}})) << c.model_folder;
    }
  }
}

// An archive must not write outside its folder, and a broken one must not
// touch the installed model.
TEST_F(ModelDownloadTest, BadArchivesAreRefused) {
  write_model(installed, "old encoder");
  write_model(packing / "pack");
  // Lies beside the packed folder, so "../evil.txt" names it when tar works from packing/pack.
  write_file(packing / "evil.txt", "x");
  const std::string good = pack(packing / "pack");
  struct Case {
    std::string what;
    std::string archive;
    std::string error_start;
  };
  const Case cases[] = {
      {"member with ..", pack(packing / "pack", {".", "../evil.txt"}, true),
       "Archive member leaves the extraction folder: ../evil.txt"},
      {"truncated", good.substr(0, good.size() / 2), "tar extraction failed: "},
      {"not an archive", "plain text", "tar extraction failed: "},
  };
  for (const auto& c : cases) {
    serve_archive(c.archive);
    Json answer = download();
    EXPECT_EQ(answer["success"], false) << c.what;
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with(c.error_start)) << c.what << ": " << answer;
  }
  EXPECT_EQ(read_bytes(installed / "encoder-model.int8.onnx"), "old encoder");
  // The place where the member would land if the extraction folder lies directly in the temporary
  // folder.
  EXPECT_FALSE(fs::exists(temp / "evil.txt"));
}

// Links in an archive are skipped: they neither count as the model's folder
// or files nor get copied, so an archive cannot install files from elsewhere.
TEST_F(ModelDownloadTest, LinksInTheArchiveAreNotFollowed) {
  fs::path outside = testing::make_temp_dir("outside");
  write_model(outside);
  // Tar stores the link itself, not its target. The target holds a complete model, so following
  // the link would make the install succeed; the refusal proves that it was not followed.
  fs::create_directory_symlink(outside, packing / "model");
  serve_archive(pack(packing));
  EXPECT_EQ(download(), (Json{{"success", false}, {"error", std::string(kNoModelFilesText)}}));

  fs::remove_all(packing);
  write_model(packing);
  // Here the model's own files are real and only an additional entry is a link, so the install
  // succeeds and leaves out the link.
  fs::create_symlink(outside / "vocab.txt", packing / "extra.txt");
  serve_archive(pack(packing));
  EXPECT_EQ(download()["success"], true);
  // symlink_status looks at the entry itself, so a copied link would be found even if its target
  // were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(installed / "extra.txt")));
}

TEST_F(ModelDownloadTest, FailedCopyKeepsTheInstalledModel) {
  write_model(installed, "old encoder");
  write_model(packing);
  // The model files are complete, so the download passes the search for them and fails only at the
  // copy, the step under test.
  ASSERT_EQ(::mkfifo((packing / "pipe").c_str(), 0600), 0);  // a kind the install does not copy
  serve_archive(pack(packing));
  Json answer = download();
  EXPECT_EQ(answer["success"], false) << answer;
  EXPECT_EQ(read_bytes(installed / "encoder-model.int8.onnx"), "old encoder");
  // The unfinished copy next to the installed folder must be gone after the failure.
  EXPECT_FALSE(fs::exists(support / "parakeet-models" / "parakeet-tdt-0.6b-v3-int8.partial"));
}

// The stall limit bounds each wait for more of the body, however long the
// whole download takes.
TEST(ArchiveFetch, TricklingDownloadKeepsGoingPastTheStallLimit) {
  FakeBackend server;
  const std::string body = "0123456789";  // nine pauses of 250 ms: over twice the limit in all
  // Each pause is a quarter of the one-second limit, so a slow machine has some slack before a
  // single wait counts as a stall.
  server.answer("GET", "/a.tar.gz", FakeAnswer(200, body, "application/gzip").trickled(1, std::chrono::milliseconds(250)));
  const fs::path archive = testing::make_temp_dir("fetch") / "a.tar.gz";
  std::atomic<bool> cancel{false};
  auto fetched = fetch_archive(server.base_url() + "/a.tar.gz", archive, cancel, {}, std::chrono::seconds(1));
  ASSERT_TRUE(fetched.ok()) << fetched.error();
  EXPECT_EQ(read_bytes(archive), body);
}

TEST(ArchiveFetch, SilenceLongerThanTheStallLimitEndsTheDownload) {
  FakeBackend server;
  // Four of the ten bytes arrive and then nothing more, so the limit has to end a download that
  // had already begun.
  server.answer("GET", "/a.tar.gz", FakeAnswer(200, "0123456789", "application/gzip").stalls_after(4));
  const fs::path archive = testing::make_temp_dir("fetch") / "a.tar.gz";
  std::atomic<bool> cancel{false};
  const std::string url = server.base_url() + "/a.tar.gz";
  auto fetched = fetch_archive(url, archive, cancel, {}, std::chrono::seconds(1));
  ASSERT_FALSE(fetched.ok());
  EXPECT_EQ(fetched.error(), "request or response body error for url (" + url + ")");
}

TEST_F(ModelDownloadTest, NoModelHostIsADownloadFailure) {
  // Nothing listens on the port, so the request fails before there is a status. The empty last
  // argument also shows that a download works without an event sink.
  Json answer = download_model(PARAKEET_MODEL, "http://127.0.0.1:" + std::to_string(FakeBackend::closed_port()),
                               support, cancel, {});
  EXPECT_EQ(answer["success"], false);
  EXPECT_TRUE(answer["error"].get<std::string>().starts_with("Download failed: error sending request")) << answer;
}

}  // namespace
}  // namespace talvero::speech
