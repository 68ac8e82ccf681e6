#pragma once
// One command call from a page, and its one-shot responder.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "framework/app_handle.h"
#include "util/json.h"

namespace talvero::framework {

// The arguments of a call: a JSON value, or a raw byte payload (allowed by the
// bridge, sent by no page of ours).
using InvokePayload = std::variant<util::Json, std::vector<std::uint8_t>>;

// Answers a pending page call exactly once, from any thread. A second answer
// is a programming error (asserted); a responder dropped without an answer
// rejects the call so the page is never left waiting.
class Responder {
 public:
  using Deliver = std::function<void(bool ok, util::Json value_or_error_text)>;

  Responder() = default;
  explicit Responder(Deliver deliver);
  Responder(Responder&&) noexcept;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void resolve(util::Json value);
  void reject(std::string error_text);
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct InvokeCall {
  std::string name;
  InvokePayload payload;
  std::string window_label;  // the calling page's window
  AppHandle app;
  Responder responder;
};

// Returns false when the name is not a command; the framework then answers
// "Command {} not found" itself.
using InvokeHandler = std::function<bool(InvokeCall& call)>;

}  // namespace talvero::framework
