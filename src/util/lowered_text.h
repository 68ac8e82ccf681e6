#pragma once
// A text's full lower-case form together with where each of its bytes came
// from, so that a match found in the lower-case form can be mapped back onto
// the original characters (lower-casing may change a character's length:
// U+0130 becomes two characters).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvero::util {

struct SourceSpan {
  std::size_t begin;
  std::size_t end;
};

class LoweredText {
 public:
  // The default (root locale) full mapping, with context (a final capital
  // sigma becomes the final form). Invalid bytes are kept as they are.
  explicit LoweredText(std::string_view source);

  const std::string& text() const { return lowered_; }

  // The original characters behind lowered_[begin, end). None when the span
  // begins or ends inside the expansion of one original character: only part
  // of that character would match, which is no match of the original.
  std::optional<SourceSpan> source_span(std::size_t begin, std::size_t end) const;

 private:
  // One entry per lowered byte: the original character (or byte, for text
  // the mapping left as it was) that produced it.
  struct Origin {
    std::size_t begin;
    std::size_t end;
    bool first;  // first byte of that character's lower-case form
    bool last;   // last byte of it
  };

  std::string lowered_;
  std::vector<Origin> origins_;
};

}  // namespace talvero::util
