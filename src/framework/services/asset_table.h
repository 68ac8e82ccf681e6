#pragma once
// The built front end, compiled into the executable: every file Brotli-
// compressed with its uncompressed size, plus the "sha256-<base64>" hashes of
// the script files. A file is decompressed only when a page asks for it.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvero::framework {

struct EmbeddedAsset {
  std::string_view path;  // the key: the file's path in the build output with a leading slash, "/index.html"
  const unsigned char* brotli_data = nullptr;
  std::size_t brotli_size = 0;
  std::size_t size = 0;  // uncompressed
};

// The paths and bytes the entries point at must outlive the table (the
// generated table points into static storage).
class AssetTable {
 public:
  AssetTable(std::vector<EmbeddedAsset> assets, std::vector<std::string> script_hashes);

  // The entry for an exact key, or null.
  const EmbeddedAsset* find(std::string_view key) const;
  const std::vector<EmbeddedAsset>& assets() const { return assets_; }
  const std::vector<std::string>& script_hashes() const { return script_hashes_; }

 private:
  std::vector<EmbeddedAsset> assets_;
  std::vector<std::string> script_hashes_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
};

// Answers a page request for `uri_path` ("/assets/x.js?v=1", "index.html#recording"):
// the query and fragment are dropped, "/" means "/index.html", a path not in
// the table answers 404 and an entry that does not decode answers 500, both
// with an empty body.
AssetResponse serve_asset(const AssetTable& table, std::string_view uri_path);

// The table key for a request path (see serve_asset).
std::string asset_key(std::string_view uri_path);

// The content type for a key, by its file extension.
std::string_view asset_content_type(std::string_view key);

// The embedded front end. Defined by the generated source of the
// talvero_embedded_assets library.
const AssetTable& embedded_assets();

}  // namespace talvero::framework
