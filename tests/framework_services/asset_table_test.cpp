/*
 * Checks how serve_asset turns a request path into a status, a content type and a decompressed
 * body, and how a table looks up its keys. The fixture compresses small texts at run time and
 * stores each with a claimed uncompressed size, so a test can also plant a wrong size or broken
 * bytes. The entries point into strings the fixture owns, so it has to outlive the tables made
 * from it.
 */
#include "framework/services/asset_table.h"

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <deque>

namespace talvero::framework {
namespace {

// Compresses the text into one brotli stream. The buffer starts at the worst-case size, the
// encoder writes the real length back through `size`, and the resize cuts off the unused rest,
// which would otherwise be stored as trailing zeros. An empty text still gives a short valid
// stream.
std::string brotli(std::string_view text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = out.size();
  bool ok = BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                  reinterpret_cast<const uint8_t*>(text.data()), &size,
                                  reinterpret_cast<uint8_t*>(out.data()));
  if (!ok) throw std::runtime_error("brotli encoding failed");
  out.resize(size);
  return out;
}

// A small table made at test time; it keeps the bytes its entries point at.
class FixtureTable {
 public:
  // `stored_size` overrides the uncompressed size written into the entry.
  void add(std::string_view path, std::string_view contents, std::optional<std::size_t> stored_size = {}) {
    add_raw(path, brotli(contents), stored_size.value_or(contents.size()));
  }
  // Stores the bytes as they are, so a test can plant data the decoder must refuse. Nothing here
  // compares `stored_size` with them.
  void add_raw(std::string_view path, std::string bytes, std::size_t stored_size) {
    // The entry must point at the kept strings, not at the arguments, which may be temporaries
    // that end with the call.
    const std::string& kept = storage_.emplace_back(std::move(bytes));
    const std::string& kept_path = storage_.emplace_back(path);
    assets_.push_back({kept_path, reinterpret_cast<const unsigned char*>(kept.data()), kept.size(), stored_size});
  }
  AssetTable table() const { return AssetTable(assets_, {"sha256-abc"}); }

 private:
  // A deque leaves existing elements in place when it grows at the end. A vector would move the
  // strings, and a short one that holds its characters inside the object would leave its entry
  // pointing at freed memory.
  std::deque<std::string> storage_;
  std::vector<EmbeddedAsset> assets_;
};

class ServeAsset : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.add("/index.html", "<!doctype html><div id=\"root\"></div>");
    fixture_.add("/assets/index-1.js", "export const a = 1;");
    fixture_.add("/assets/index-1.css", "body{margin:0}");
    fixture_.add("/assets/logo.svg", "<svg/>");
    fixture_.add("/assets/mic.png", std::string("\x89PNG\r\n\x1a\n", 8));
    fixture_.add("/assets/Mona.woff2", "wOF2");
    fixture_.add("/assets/start.mp3", "ID3");
    fixture_.add("/assets/cue.wav", "RIFF");
    fixture_.add("/manifest.json", "{}");
    fixture_.add("/assets/data.bin", "\x01\x02");
    fixture_.add("/assets/LOUD.PNG", "png");
    fixture_.add("/empty.txt", "");
  }
  FixtureTable fixture_;
};

// The extension picks the type whatever its case, so LOUD.PNG is image/png even though its
// contents are no picture. An extension without a type of its own, .bin here, falls back to
// application/octet-stream.
TEST_F(ServeAsset, AnswersDecompressedBytesWithTheContentTypeOfTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-1.js", "text/javascript"},
      {"/assets/index-1.css", "text/css"},
      {"/assets/logo.svg", "image/svg+xml"},
      {"/assets/mic.png", "image/png"},
      {"/assets/LOUD.PNG", "image/png"},
      {"/assets/Mona.woff2", "font/woff2"},
      {"/assets/start.mp3", "audio/mpeg"},
      {"/assets/cue.wav", "audio/wav"},
      {"/manifest.json", "application/json"},
      {"/assets/data.bin", "application/octet-stream"},
  };
  AssetTable table = fixture_.table();
  for (const auto& [path, type] : cases) {
    AssetResponse response = serve_asset(table, path);
    EXPECT_EQ(response.status, 200) << path;
    EXPECT_EQ(response.content_type, type) << path;
  }
  EXPECT_EQ(serve_asset(table, "/assets/index-1.js").body, "export const a = 1;");
  EXPECT_EQ(serve_asset(table, "/assets/mic.png").body, std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(serve_asset(table, "/empty.txt").body, "");
}

// The query and fragment are cut off, a missing leading slash is added, and what is then empty or
// a bare slash means the index page: `/?a=b#c` becomes `/` and then `/index.html`.
TEST_F(ServeAsset, MapsRequestPathsToKeys) {
  AssetTable table = fixture_.table();
  const char* index_paths[] = {"/", "", "/index.html", "index.html", "index.html#recording",
                               "/index.html?x=1", "/?a=b#c", "/#recording"};
  for (const char* path : index_paths) {
    AssetResponse response = serve_asset(table, path);
    EXPECT_EQ(response.status, 200) << path;
    EXPECT_EQ(response.body, "<!doctype html><div id=\"root\"></div>") << path;
  }
  EXPECT_EQ(serve_asset(table, "/assets/index-1.js?v=2#x").status, 200);
}

// Keys are compared as plain text: case counts, a folder has no index page of its own, and `..` is
// not resolved.
TEST_F(ServeAsset, MissingKeyIs404WithEmptyBody) {
  AssetTable table = fixture_.table();
  for (const char* path : {"/missing.js", "/assets/", "/assets", "/INDEX.HTML", "/assets/../index.html"}) {
    AssetResponse response = serve_asset(table, path);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_EQ(response.body, "") << path;
  }
}

TEST(ServeAssetBroken, AnEntryThatDoesNotDecodeIs500) {
  // The text is 46 bytes long, the size stored with the cut, garbage and flipped entries, so there
  // the data alone is at fault. In /shorter.js and /longer.js the data is intact and the size is
  // wrong.
  std::string good = brotli("some page text that is long enough to compress");
  std::string truncated = good.substr(0, good.size() / 2);
  std::string flipped = good;
  // XOR with a nonzero mask changes the byte whatever its value, so this copy differs from the
  // good one.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);

  FixtureTable fixture;
  fixture.add("/shorter.js", "some page text that is long enough to compress", 10);    // stored size too small
  fixture.add("/longer.js", "some page text that is long enough to compress", 4096);   // stored size too large
  fixture.add_raw("/truncated.js", truncated, 46);
  fixture.add_raw("/garbage.js", "\xff\xff\xff\xff not brotli", 46);
  fixture.add_raw("/empty-data.js", "", 46);
  // Claims 2^40 bytes for a stream that holds 46, and has to end in the same 500 as the other
  // mismatches.
  fixture.add_raw("/huge.js", good, std::size_t{1} << 40);
  fixture.add_raw("/flipped.js", flipped, 46);
  AssetTable table = fixture.table();

  for (const char* path : {"/shorter.js", "/longer.js", "/truncated.js", "/garbage.js", "/empty-data.js", "/huge.js"}) {
    AssetResponse response = serve_asset(table, path);
    EXPECT_EQ(response.status, 500) << path;
    EXPECT_EQ(response.body, "") << path;
  }
  // A flipped byte may still decode to other bytes of the right length; it
  // must never crash, and an answer is either the 500 or 200.
  int status = serve_asset(table, "/flipped.js").status;
  EXPECT_TRUE(status == 500 || status == 200);
}

TEST(AssetTableFind, ExactKeysOnly) {
  FixtureTable fixture;
  fixture.add("/a.js", "a");
  AssetTable table = fixture.table();
  ASSERT_NE(table.find("/a.js"), nullptr);
  EXPECT_EQ(table.find("/a.js")->size, 1u);
  // Adding the leading slash is the work of serve_asset; find takes the key as given.
  EXPECT_EQ(table.find("a.js"), nullptr);
  EXPECT_EQ(table.script_hashes(), std::vector<std::string>{"sha256-abc"});
}

}  // namespace
}  // namespace talvero::framework
