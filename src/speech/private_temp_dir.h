#pragma once
// A fresh folder of the user's own (0700) in the system temporary folder,
// removed with everything in it when the object ends.

#include <filesystem>
#include <string>

#include "util/result.h"

namespace talvero::speech {

class PrivateTempDir {
 public:
  // "<prefix>-XXXXXX" in the temporary folder ($TMPDIR, else /tmp).
  static util::Result<PrivateTempDir> create(const std::string& prefix);

  PrivateTempDir(PrivateTempDir&& other) noexcept;
  PrivateTempDir& operator=(PrivateTempDir&&) = delete;
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;
  ~PrivateTempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateTempDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace talvero::speech
