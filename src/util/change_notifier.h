#pragma once
// Tells the listeners of a value that it may have changed, so that they can
// sleep until then instead of looking again on a timer. A listener is called
// on the thread that notifies, outside the notifier's lock, for as long as
// the token `subscribe` answered is kept.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace talvero::util {

class ChangeNotifier {
 public:
  using Listener = std::function<void()>;
  using Token = std::shared_ptr<const Listener>;

  Token subscribe(Listener listener) {
    auto token = std::make_shared<const Listener>(std::move(listener));
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
    listeners_.push_back(token);
    return token;
  }

  void notify() {
    std::vector<Token> live;
    {
      std::lock_guard lock(mutex_);
      for (const auto& weak : listeners_) {
        if (auto listener = weak.lock()) live.push_back(std::move(listener));
      }
    }
    for (const auto& listener : live) (*listener)();
  }

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<const Listener>> listeners_;
};

}  // namespace talvero::util
