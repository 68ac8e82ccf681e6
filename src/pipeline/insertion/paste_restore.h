#pragma once
// The restore of the user's clipboard text that the latest paste scheduled.
// One per application, shared by every paste: a paste that starts while an
// earlier restore is pending takes over that restore's saved text, so two
// quick pastes never leave the first pasted text in place of the user's.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace talvero::pipeline {

class PasteRestore {
 public:
  struct Pending {
    std::string pasted;  // put back `saved` only while the clipboard still holds this
    std::string saved;
  };

  // What to bring back after a paste, given the clipboard's text before it:
  // the pending restore's saved text when the clipboard still holds exactly
  // that restore's pasted text, else `current` itself.
  std::optional<std::string> saved_text_for(std::optional<std::string> current) const;
  // Our own write replaced the clipboard; the pending restore must not act.
  void cancel();
  // Makes this the pending restore; answers the ticket its timer presents.
  std::uint64_t arm(Pending pending);
  // The pending restore under `ticket`, taken out; none when a later write
  // cancelled or replaced it.
  std::optional<Pending> take(std::uint64_t ticket);

 private:
  mutable std::mutex mutex_;
  std::optional<Pending> pending_;
  std::uint64_t ticket_ = 0;  // of `pending_`
};

}  // namespace talvero::pipeline
