/*
 * Writes replies to a file as JSON lines and plays one window's replies back by command name,
 * keeping a count of calls per name.
 */
#include "recorded_replies.h"

namespace talvero::bench {

void ReplyRecorder::add(const std::string& window, const std::string& name, bool ok, const util::Json& value) {
  const std::string line =
      util::Json{{"window", window}, {"name", name}, {"ok", ok}, {"value", value}}.dump() + "\n";
  // The line is built before locking, so threads wait only for the write.
  std::lock_guard lock(mutex_);
  out_ << line << std::flush;
}

ReplyScript ReplyScript::read(const std::filesystem::path& file, const std::string& window) {
  ReplyScript script;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // Without exceptions, a line cut short is discarded and the rest still load.
    auto reply = util::Json::parse(line, nullptr, false);
    if (reply.is_discarded() || reply.value("window", "") != window) continue;
    script.replies_[reply.value("name", "")].push_back({reply.value("ok", false), reply["value"]});
  }
  return script;
}

const RecordedReply* ReplyScript::next(const std::string& name) {
  const auto found = replies_.find(name);
  if (found == replies_.end()) return nullptr;
  std::size_t& given = given_[name];
  // With two replies, successive calls take index 0, 1, 1. The list is never empty, since read
  // creates it only to append.
  const std::size_t index = std::min(given, found->second.size() - 1);
  ++given;
  return &found->second[index];
}

}  // namespace talvero::bench
