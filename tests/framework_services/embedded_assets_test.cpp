// The table generated from the real front-end build.
#include "framework/services/asset_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <openssl/evp.h>

namespace talvero::framework {
namespace {

// Answers the SHA-256 digest as padded base64. Every started group of 3 bytes takes 4 characters,
// so the 32 digest bytes need 4 * ((32 + 2) / 3) = 44. EVP_EncodeBlock also writes a closing zero,
// which falls on the string's own terminator.
std::string sha256_base64(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &digest_size, EVP_sha256(), nullptr);
  std::string out(4 * ((digest_size + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, static_cast<int>(digest_size));
  return out;
}

TEST(EmbeddedAssets, ServesTheIndexPageAsHtml) {
  const AssetTable& table = embedded_assets();
  ASSERT_NE(table.find("/index.html"), nullptr);
  AssetResponse response = serve_asset(table, "index.html#recording");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type, "text/html; charset=utf-8");
  EXPECT_NE(response.body.find("<html"), std::string::npos);
}

TEST(EmbeddedAssets, EveryFileDecodesAndEveryScriptHasItsHash) {
  const AssetTable& table = embedded_assets();
  std::size_t scripts = 0;
  for (const EmbeddedAsset& asset : table.assets()) {
    AssetResponse response = serve_asset(table, asset.path);
    ASSERT_EQ(response.status, 200) << asset.path;
    EXPECT_EQ(response.body.size(), asset.size) << asset.path;
    if (asset.path.ends_with(".js")) {
      ++scripts;
      EXPECT_EQ(response.content_type, "text/javascript");
      // The hash covers the decompressed body, not the stored bytes.
      std::string hash = "sha256-" + sha256_base64(response.body);
      const auto& hashes = table.script_hashes();
      EXPECT_NE(std::find(hashes.begin(), hashes.end(), hash), hashes.end()) << asset.path;
    }
  }
  // Without this check a table holding no scripts would pass the loop untested.
  EXPECT_GT(scripts, 0u);
  // Every script found its hash above, so with distinct scripts equal counts mean that no hash is
  // left over.
  EXPECT_EQ(table.script_hashes().size(), scripts);
}

}  // namespace
}  // namespace talvero::framework
