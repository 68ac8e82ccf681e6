#pragma once
// The application's replies to its pages, written down as they are given and
// read back by a bare window that answers the same calls the same way: the
// floor then draws the view the application drew, with none of its work.

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "util/json.h"

namespace talvero::bench {

// Appends one JSON line per reply: {"window", "name", "ok", "value"}. Replies
// come from any thread.
class ReplyRecorder {
 public:
  explicit ReplyRecorder(const std::filesystem::path& file) : out_(file) {}
  void add(const std::string& window, const std::string& name, bool ok, const util::Json& value);

 private:
  std::mutex mutex_;
  std::ofstream out_;
};

struct RecordedReply {
  bool ok = false;
  util::Json value;
};

// The replies one window got, by command, in the order given. The n-th call
// of a command gets its n-th reply, and later calls the last one.
class ReplyScript {
 public:
  static ReplyScript read(const std::filesystem::path& file, const std::string& window);
  // None when the application never answered the command.
  const RecordedReply* next(const std::string& name);
  bool empty() const { return replies_.empty(); }

 private:
  std::map<std::string, std::vector<RecordedReply>> replies_;
  std::map<std::string, std::size_t> given_;
};

}  // namespace talvero::bench
