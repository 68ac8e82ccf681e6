#pragma once
// A paste scout for tests over the fake clipboard: its watches read the fake
// selections as another client would (never counted as off-main calls), and
// report a change once either selection got new content or the test moved
// the focus since the watch began.

#include <atomic>
#include <memory>

#include "platform/fake/fake_clipboard.h"
#include "platform/paste_scout.h"

namespace talvero::platform::fake {

class FakePasteScout final : public PasteScout {
 public:
  explicit FakePasteScout(std::shared_ptr<FakeClipboard> clipboard);
  std::unique_ptr<PasteWatch> watch() override;

  // The keyboard focus moved: every watch begun before reports a change.
  void move_focus();
  // The number of watches begun.
  int watches() const;

 private:
  std::shared_ptr<FakeClipboard> clipboard_;
  std::shared_ptr<std::atomic<int>> focus_moves_ = std::make_shared<std::atomic<int>>(0);
  std::atomic<int> watches_{0};
};

}  // namespace talvero::platform::fake
