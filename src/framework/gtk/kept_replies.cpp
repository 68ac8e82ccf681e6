#include "framework/gtk/kept_replies.h"

#include "util/random_hex.h"

namespace talvero::framework::gtk {

util::Result<std::string> KeptReplies::keep(std::string&& envelope_text) {
  auto token = util::random_hex(16);
  if (!token) return token;
  std::lock_guard lock(mutex_);
  if (kept_.size() == kMaxKept) kept_.pop_front();
  kept_.emplace_back(token.value(), std::move(envelope_text));
  return token;
}

std::optional<std::string> KeptReplies::take(std::string_view token) {
  std::lock_guard lock(mutex_);
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->first != token) continue;
    std::string envelope = std::move(it->second);
    kept_.erase(it);
    return envelope;
  }
  return std::nullopt;
}

std::string page_answer_text(KeptReplies& kept, std::string envelope_text) {
  if (envelope_text.size() < kFetchedReplyBytes) return envelope_text;
  auto token = kept.keep(std::move(envelope_text));
  if (!token) return envelope_text;  // a failed keep leaves the text where it was
  // The token is hexadecimal: it needs no escaping.
  return R"({"fetch":")" + token.value() + "\"}";
}

}  // namespace talvero::framework::gtk
