// A hotkey text from the settings or a page: it is refused with an error or
// names at least one modifier or key, and its display text can be made.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "hotkeys/hotkey_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto hotkey = talvero::hotkeys::parse_hotkey(talvero::fuzz::as_text(data, size));
  if (!hotkey.ok()) return 0;
  FUZZ_CHECK(hotkey.value().modifiers != 0 || hotkey.value().key, "a hotkey names something");
  FUZZ_CHECK(!talvero::hotkeys::hotkey_display(hotkey.value()).empty(), "a hotkey has a display text");
  return 0;
}
