// A page's message on the bridge: it is refused with a text, or its payload
// travels back to the page in an answer that reads as the same value.

#include <cstddef>
#include <cstdint>

#include "framework/gtk/bridge_message.h"
#include "fuzz_check.h"

using talvero::util::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto message = talvero::framework::gtk::parse_bridge_message(talvero::fuzz::as_text(data, size));
  if (!message) return 0;
  FUZZ_CHECK(!message.value().cmd.empty(), "a command is named");
  FUZZ_CHECK(!message.value().payload.is_null(), "a payload is present");

  auto answer = talvero::util::parse_json(talvero::framework::gtk::reply_envelope_text(true, message.value().payload));
  FUZZ_CHECK(answer.ok(), "an answer reads");
  FUZZ_CHECK(answer.value() == (Json{{"ok", true}, {"value", message.value().payload}}), "an answer keeps its value");

  auto refusal = talvero::util::parse_json(talvero::framework::gtk::reply_envelope_text(false, message.value().cmd));
  FUZZ_CHECK(refusal.ok(), "a refusal reads");
  FUZZ_CHECK(refusal.value() == (Json{{"ok", false}, {"error", message.value().cmd}}), "a refusal keeps its text");
  return 0;
}
