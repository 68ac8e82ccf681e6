/*
 * Detects changes by comparing counters: a watch notes the clipboard's owner-change count and the
 * scout's focus count when it begins, and reports a change once either differs. The focus counter
 * is shared, so a watch may outlive its scout.
 */
#include "platform/fake/fake_paste_scout.h"

#include <utility>

namespace talvero::platform::fake {

namespace {

class FakePasteWatch final : public PasteWatch {
 public:
  // Members are initialised in declaration order, so the counts are read through members already
  // set, not through the moved-from parameters. The clipboard must not be null.
  FakePasteWatch(std::shared_ptr<FakeClipboard> clipboard, std::shared_ptr<std::atomic<int>> focus_moves)
      : clipboard_(std::move(clipboard)),
        focus_moves_(std::move(focus_moves)),
        owner_changes_at_start_(clipboard_->owner_changes()),
        focus_moves_at_start_(focus_moves_->load()) {}

  std::optional<std::string> read_text(Selection selection) override {
    if (selection == Selection::Primary) return clipboard_->primary_text();
    return clipboard_->holds_non_text() ? std::nullopt : clipboard_->text();
  }

  bool unchanged() override {
    // Contents are not compared, so writing the same text again is a change: a count of 3 at the
    // start and 4 now answers false.
    return clipboard_->owner_changes() == owner_changes_at_start_ && focus_moves_->load() == focus_moves_at_start_;
  }

 private:
  std::shared_ptr<FakeClipboard> clipboard_;
  std::shared_ptr<std::atomic<int>> focus_moves_;
  int owner_changes_at_start_;
  int focus_moves_at_start_;
};

}  // namespace

FakePasteScout::FakePasteScout(std::shared_ptr<FakeClipboard> clipboard) : clipboard_(std::move(clipboard)) {}

std::unique_ptr<PasteWatch> FakePasteScout::watch() {
  auto watch = std::make_unique<FakePasteWatch>(clipboard_, focus_moves_);
  ++watches_;  // counted once it watches
  return watch;
}

void FakePasteScout::move_focus() { ++*focus_moves_; }

int FakePasteScout::watches() const { return watches_.load(); }

}  // namespace talvero::platform::fake
