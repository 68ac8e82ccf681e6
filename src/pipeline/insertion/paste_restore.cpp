/*
 * Keeps at most one pending restore per selection, with every access under one mutex. A paste asks
 * for the text to save, writes its own, then arms a restore, whose ticket must still match when it
 * is taken.
 */
#include "pipeline/insertion/paste_restore.h"

#include <utility>

namespace talvero::pipeline {

std::optional<std::string> PasteRestore::saved_text_for(Selection selection,
                                                        std::optional<std::string> current) const {
  std::lock_guard lock(mutex_);
  const Slot& pending = slot(selection);
  // If "a" was replaced by "b" and a paste of "c" finds "b", the answer is "a".
  if (pending.pending && current && *current == pending.pending->pasted) return pending.pending->saved;
  return current;
}

void PasteRestore::cancel(Selection selection) {
  std::lock_guard lock(mutex_);
  slot(selection).pending.reset();
}

std::uint64_t PasteRestore::arm(Selection selection, Pending pending) {
  std::lock_guard lock(mutex_);
  Slot& armed = slot(selection);
  armed.pending = std::move(pending);
  // Both selections share the counter, so tickets never repeat: after a re-arm from 1 to 2, a
  // timer holding 1 takes nothing.
  armed.ticket = ++last_ticket_;
  return armed.ticket;
}

std::optional<PasteRestore::Pending> PasteRestore::take(Selection selection, std::uint64_t ticket) {
  std::lock_guard lock(mutex_);
  Slot& pending = slot(selection);
  if (!pending.pending || ticket != pending.ticket) return std::nullopt;
  // A moved-from optional would still count as pending; the exchange empties the slot.
  return std::exchange(pending.pending, std::nullopt);
}

std::optional<PasteRestore::Pending> PasteRestore::take_any(Selection selection) {
  std::lock_guard lock(mutex_);
  return std::exchange(slot(selection).pending, std::nullopt);
}

}  // namespace talvero::pipeline
