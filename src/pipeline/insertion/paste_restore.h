#pragma once
// The restores of the user's clipboard and primary-selection texts that the
// latest paste scheduled, one per selection. One per application, shared by
// every paste: a paste that starts while an earlier restore is pending takes
// over that restore's saved text, so two quick pastes never leave the first
// pasted text in place of the user's.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/paste_scout.h"

namespace talvero::pipeline {

class PasteRestore {
 public:
  using Selection = platform::Selection;
  struct Pending {
    std::string pasted;  // put back `saved` only while the selection still holds this
    std::string saved;
  };

  // What to bring back after a paste, given the selection's text before it:
  // the pending restore's saved text when the selection still holds exactly
  // that restore's pasted text, else `current` itself.
  std::optional<std::string> saved_text_for(Selection selection, std::optional<std::string> current) const;
  // Our own write replaced the selection; its pending restore must not act.
  void cancel(Selection selection);
  // Makes this the selection's pending restore; answers the ticket that its
  // restore presents.
  std::uint64_t arm(Selection selection, Pending pending);
  // The selection's pending restore under `ticket`, taken out; none when a
  // later write cancelled or replaced it.
  std::optional<Pending> take(Selection selection, std::uint64_t ticket);
  // The selection's pending restore, whatever its ticket (at exit).
  std::optional<Pending> take_any(Selection selection);

 private:
  struct Slot {
    std::optional<Pending> pending;
    std::uint64_t ticket = 0;  // of `pending`
  };
  Slot& slot(Selection selection) { return slots_[static_cast<std::size_t>(selection)]; }
  const Slot& slot(Selection selection) const { return slots_[static_cast<std::size_t>(selection)]; }

  mutable std::mutex mutex_;
  std::array<Slot, 2> slots_;
  std::uint64_t last_ticket_ = 0;
};

}  // namespace talvero::pipeline
