#pragma once
// Answers too large to hand to a page as one script value. Turning a
// megabyte-sized envelope into a script string and sending it takes the main
// thread for tens of milliseconds, and a paste in progress waits for that
// thread to hand over the clipboard. So a large envelope is kept here under a
// token nobody can guess, the page is answered with the token, and the page
// fetches the envelope once through the page scheme, which WebKit reads in
// small pieces between other main-thread work.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace talvero::framework::gtk {

// Envelopes from this size on are fetched instead of returned.
inline constexpr std::size_t kFetchedReplyBytes = 64 * 1024;

// Where the page scheme serves a kept envelope: this prefix and the token.
inline constexpr std::string_view kKeptReplyPath = "/.bridge-reply/";

// One page load of a web view: its envelopes go when it goes.
using PageId = std::uint64_t;

class KeptReplies {
 public:
  // An envelope stays until its page fetches it or goes away, however many
  // are waiting. The bytes kept are bounded instead: past this, an envelope is
  // answered directly (slower, never lost).
  static constexpr std::size_t kMaxKeptBytes = 64 * 1024 * 1024;

  // Main thread. A page load starts: its envelopes may be kept from now on.
  PageId open_page();
  // Main thread. The page went away (reloaded, navigated, window closed): its
  // envelopes are dropped and none is kept for it any more.
  void close_page(PageId page);

  // Any thread. Answers the token the page fetches the envelope with (128
  // random bits as hexadecimal), or why it is not kept; the envelope is taken
  // only when a token is answered.
  util::Result<std::string> keep(PageId page, std::string&& envelope_text);
  // Any thread. The envelope, once; nothing for an unknown or taken token.
  std::optional<std::string> take(std::string_view token);

 private:
  struct Kept {
    std::string token;
    PageId page;
    std::string envelope;
  };

  std::mutex mutex_;
  PageId next_page_ = 1;
  std::set<PageId> open_pages_;
  std::vector<Kept> kept_;
  std::size_t kept_bytes_ = 0;
};

// What page `page` is answered for `envelope_text`: the envelope itself while
// it is small; otherwise it is kept and the page gets the small envelope that
// tells its bridge to fetch it ({"fetch": token}). Should it not be kept, the
// envelope is answered as it is: slower, never lost.
std::string page_answer_text(KeptReplies& kept, PageId page, std::string envelope_text);

}  // namespace talvero::framework::gtk
