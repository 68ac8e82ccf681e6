#pragma once
// Answers too large to hand to a page as one script value. Turning a
// megabyte-sized envelope into a script string and sending it takes the main
// thread for tens of milliseconds, and a paste in progress waits for that
// thread to hand over the clipboard. So a large envelope is kept here under a
// token nobody can guess, the page is answered with the token, and the page
// fetches the envelope once through the page scheme, which WebKit reads in
// small pieces between other main-thread work.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/result.h"

namespace talvero::framework::gtk {

// Envelopes from this size on are fetched instead of returned.
inline constexpr std::size_t kFetchedReplyBytes = 64 * 1024;

// Where the page scheme serves a kept envelope: this prefix and the token.
inline constexpr std::string_view kKeptReplyPath = "/.bridge-reply/";

class KeptReplies {
 public:
  // A page that goes away before it fetches leaves its envelopes behind, so
  // only the latest few are kept.
  static constexpr std::size_t kMaxKept = 8;

  // Any thread. Answers the token the page fetches the envelope with (128
  // random bits as hexadecimal), or why none could be made; the envelope is
  // taken only when a token was made.
  util::Result<std::string> keep(std::string&& envelope_text);
  // Any thread. The envelope, once; nothing for an unknown or taken token.
  std::optional<std::string> take(std::string_view token);

 private:
  std::mutex mutex_;
  std::deque<std::pair<std::string, std::string>> kept_;  // token, envelope; oldest first
};

// What a page is answered for `envelope_text`: the envelope itself while it is
// small; otherwise it is kept and the page gets the small envelope that tells
// its bridge to fetch it ({"fetch": token}). Should no token be made, the
// envelope is answered as it is: slower, never lost.
std::string page_answer_text(KeptReplies& kept, std::string envelope_text);

}  // namespace talvero::framework::gtk
