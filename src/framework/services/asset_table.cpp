/*
 * Serves the embedded front end: a request path becomes a table key, the key finds a compressed
 * entry, and the entry is decompressed into a new response body. The content type comes from the
 * key's extension. The table is only read after construction, and nothing decompressed is kept, so
 * each request decodes its file again.
 */
#include "framework/services/asset_table.h"

#include <array>
#include <utility>

#include <brotli/decode.h>

#include "util/log.h"

namespace talvero::framework {

namespace {

// No front-end file comes near this; a larger stored size is a broken entry.
constexpr std::size_t kMaxAssetSize = std::size_t{256} << 20;

// Extensions are stored with their dot and in lower case, because the lookup compares them exactly
// with a lowered one.
struct ExtensionType {
  std::string_view extension;
  std::string_view content_type;
};

constexpr std::array<ExtensionType, 11> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".woff2", "font/woff2"},
    {".mp3", "audio/mpeg"},
    {".wav", "audio/wav"},
    {".json", "application/json"},
}};

constexpr std::string_view kErrorContentType = "text/plain; charset=utf-8";

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

AssetTable::AssetTable(std::vector<EmbeddedAsset> assets, std::vector<std::string> script_hashes)
    : assets_(std::move(assets)), script_hashes_(std::move(script_hashes)) {
  // The index keys are views of the entries' paths, and the values are positions in `assets_`.
  // When two entries share a path, emplace keeps the first.
  for (std::size_t i = 0; i < assets_.size(); ++i) index_.emplace(assets_[i].path, i);
}

const EmbeddedAsset* AssetTable::find(std::string_view key) const {
  auto found = index_.find(key);
  return found == index_.end() ? nullptr : &assets_[found->second];
}

std::string asset_key(std::string_view uri_path) {
  std::string_view path = uri_path.substr(0, uri_path.find_first_of("?#"));
  std::string key;
  // "assets/x.js?v=1" becomes "/assets/x.js", while "", "/" and "#recording" all end as
  // "/index.html". Percent escapes are not decoded.
  if (!path.starts_with('/')) key = "/";
  key += path;
  if (key == "/") key = "/index.html";
  return key;
}

std::string_view asset_content_type(std::string_view key) {
  auto slash = key.rfind('/');
  // Only the last path segment is searched, so the dot in "/v1.2/readme" is not taken for an
  // extension. "/a/X.PNG" gives ".png" and image/png; "/x.js.map" gives ".map", which is not
  // listed and falls back to the general type.
  std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension = lower_ascii(name.substr(dot));
    for (const auto& entry : kContentTypes) {
      if (entry.extension == extension) return entry.content_type;
    }
  }
  return "application/octet-stream";
}

AssetResponse serve_asset(const AssetTable& table, std::string_view uri_path) {
  std::string key = asset_key(uri_path);
  const EmbeddedAsset* asset = table.find(key);
  if (!asset) return {404, std::string(kErrorContentType), {}};

  // The reason goes to the log only; the page sees a bare 500.
  auto broken = [&](std::string_view why) {
    util::log_line("embedded asset " + key + " cannot be served: " + std::string(why));
    return AssetResponse{500, std::string(kErrorContentType), {}};
  };
  // Checked before the body is allocated, since the stored size decides how much memory is taken.
  if (asset->size > kMaxAssetSize) return broken("its stored size is too large");
  if (!asset->brotli_data && asset->brotli_size > 0) return broken("it has no data");

  std::string body(asset->size, '\0');
  // Goes in as the room available and comes back as the bytes written.
  std::size_t decoded_size = body.size();
  // An empty std::string still has a valid buffer; a null input pointer with
  // size 0 is accepted by the decoder.
  auto result = BrotliDecoderDecompress(asset->brotli_size, asset->brotli_data, &decoded_size,
                                        reinterpret_cast<std::uint8_t*>(body.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return broken("its data does not decode");
  // Decoding also succeeds when it yields fewer bytes than there is room for, which would leave
  // zero bytes at the end of the body.
  if (decoded_size != asset->size) return broken("it decodes to a different size than stored");
  return {200, std::string(asset_content_type(key)), std::move(body)};
}

}  // namespace talvero::framework
