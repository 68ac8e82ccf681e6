/*
 * Holds large envelopes under random tokens until they are taken once or their page closes. One
 * mutex covers the open pages, the envelopes and their byte total, which must change together.
 */
#include "framework/gtk/kept_replies.h"

#include <algorithm>

#include "util/random_hex.h"

namespace talvero::framework::gtk {

PageId KeptReplies::open_page() {
  std::lock_guard lock(mutex_);
  // Numbers are not reused, so a late answer for a closed page cannot attach to a newer one.
  const PageId page = next_page_++;
  open_pages_.insert(page);
  return page;
}

void KeptReplies::close_page(PageId page) {
  std::vector<Kept> dropped;  // freed outside the lock
  {
    std::lock_guard lock(mutex_);
    open_pages_.erase(page);
    auto gone = std::stable_partition(kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.page != page; });
    for (auto it = gone; it != kept_.end(); ++it) {
      // Counted before the move, which leaves the string's size unspecified.
      kept_bytes_ -= it->envelope.size();
      dropped.push_back(std::move(*it));
    }
    kept_.erase(gone, kept_.end());
  }
}

util::Result<std::string> KeptReplies::keep(PageId page, std::string&& envelope_text) {
  auto token = util::random_hex(16);
  if (!token) return token;
  std::lock_guard lock(mutex_);
  if (!open_pages_.contains(page)) return util::fail("the page went away");
  // Subtracting cannot wrap, as the total never exceeds the limit. With 60 MiB kept, 4 MiB still
  // fits and one byte more is refused.
  if (envelope_text.size() > kMaxKeptBytes - kept_bytes_) return util::fail("too many bytes kept already");
  kept_bytes_ += envelope_text.size();
  // The text is moved only here, so page_answer_text can still return it after a refusal.
  kept_.push_back(Kept{token.value(), page, std::move(envelope_text)});
  return token;
}

std::optional<std::string> KeptReplies::take(std::string_view token) {
  std::lock_guard lock(mutex_);
  auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.token == token; });
  if (found == kept_.end()) return std::nullopt;
  std::string envelope = std::move(found->envelope);
  kept_bytes_ -= envelope.size();
  kept_.erase(found);
  return envelope;
}

std::string page_answer_text(KeptReplies& kept, PageId page, std::string envelope_text) {
  // 65,535 bytes are answered directly; 65,536 are kept.
  if (envelope_text.size() < kFetchedReplyBytes) return envelope_text;
  auto token = kept.keep(page, std::move(envelope_text));
  if (!token) return envelope_text;  // a refused keep leaves the text where it was
  // The token is hexadecimal: it needs no escaping.
  return R"({"fetch":")" + token.value() + "\"}";
}

}  // namespace talvero::framework::gtk
