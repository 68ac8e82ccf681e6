#pragma once
// Drawing on the display, seen through the X Damage extension: every paint of
// a window created after the watch opened shows up as damage.

#include <chrono>
#include <memory>
#include <optional>

struct _XDisplay;

namespace talvero::bench {

class DamageWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // None without a display or without the extension.
  static std::unique_ptr<DamageWatch> open();
  ~DamageWatch();
  DamageWatch(const DamageWatch&) = delete;
  DamageWatch& operator=(const DamageWatch&) = delete;

  // The connection's descriptor, to poll beside others.
  int fd() const;
  // Reads the pending damage; answers whether there was any, and notes when.
  bool drain();
  std::optional<Clock::time_point> last_damage() const { return last_; }
  void forget() { last_.reset(); }

 private:
  DamageWatch(_XDisplay* display, int event_base);

  _XDisplay* display_;
  int event_base_;
  std::optional<Clock::time_point> last_;
};

}  // namespace talvero::bench
