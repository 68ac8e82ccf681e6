#include "pipeline/insertion/paste_restore.h"

#include <utility>

namespace talvero::pipeline {

std::optional<std::string> PasteRestore::saved_text_for(std::optional<std::string> current) const {
  std::lock_guard lock(mutex_);
  if (pending_ && current && *current == pending_->pasted) return pending_->saved;
  return current;
}

void PasteRestore::cancel() {
  std::lock_guard lock(mutex_);
  pending_.reset();
}

std::uint64_t PasteRestore::arm(Pending pending) {
  std::lock_guard lock(mutex_);
  pending_ = std::move(pending);
  return ++ticket_;
}

std::optional<PasteRestore::Pending> PasteRestore::take(std::uint64_t ticket) {
  std::lock_guard lock(mutex_);
  if (!pending_ || ticket != ticket_) return std::nullopt;
  return std::exchange(pending_, std::nullopt);
}

}  // namespace talvero::pipeline
