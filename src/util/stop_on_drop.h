#pragma once
// A stop source that asks for the stop when it goes: detached threads that
// hold only its token end together with their owner.

#include <stop_token>

namespace talvero::util {

class StopOnDrop {
 public:
  StopOnDrop() = default;
  ~StopOnDrop() { source_.request_stop(); }
  StopOnDrop(const StopOnDrop&) = delete;
  StopOnDrop& operator=(const StopOnDrop&) = delete;

  std::stop_token token() const { return source_.get_token(); }

 private:
  std::stop_source source_;
};

}  // namespace talvero::util
