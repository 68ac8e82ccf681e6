/*
 * Lower-cases a UTF-8 text through ICU and records, for each byte of the result, which source
 * bytes produced it. The constructor fills both from one mapping call by replaying its edit list
 * into origins_; source_span then answers from that table, looking only at the first and last byte
 * of the match.
 */
#include "util/lowered_text.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>

#include <stdexcept>

namespace talvero::util {

LoweredText::LoweredText(std::string_view source) {
  icu::Edits edits;
  UErrorCode status = U_ZERO_ERROR;
  icu::StringByteSink<std::string> sink(&lowered_, static_cast<int32_t>(source.size()));
  // "" is the root locale: no Turkish or Lithuanian rules.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(source.data(), static_cast<int32_t>(source.size())), sink,
                            &edits, status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("utf8ToLower: ") + u_errorName(status));

  origins_.reserve(lowered_.size());
  // The fine iterator reports every changed character on its own, so a
  // change is exactly one original character and its lower-case form.
  icu::Edits::Iterator it = edits.getFineIterator();
  while (it.next(status)) {
    const auto source_begin = static_cast<std::size_t>(it.sourceIndex());
    const auto old_length = static_cast<std::size_t>(it.oldLength());
    const auto new_length = static_cast<std::size_t>(it.newLength());
    // An unchanged run may hold many characters, so each byte is entered as its own origin.
    if (!it.hasChange()) {
      for (std::size_t i = 0; i < new_length; ++i) {
        origins_.push_back({source_begin + i, source_begin + i + 1, true, true});
      }
      continue;
    }
    // Each new byte points at the whole old character: U+0130 at offset 5 takes 2 bytes and
    // becomes 3, all with origin 5 to 7, and only the third is marked last.
    for (std::size_t i = 0; i < new_length; ++i) {
      origins_.push_back({source_begin, source_begin + old_length, i == 0, i + 1 == new_length});
    }
  }
  // source_span indexes origins_ with offsets into lowered_, so both must have the same length.
  if (U_FAILURE(status) || origins_.size() != lowered_.size()) {
    throw std::runtime_error("utf8ToLower: the edits do not cover the lower-case text");
  }
}

std::optional<SourceSpan> LoweredText::source_span(std::size_t begin, std::size_t end) const {
  if (begin >= end || end > origins_.size()) return std::nullopt;
  const Origin& first = origins_[begin];
  const Origin& last = origins_[end - 1];
  if (!first.first || !last.last) return std::nullopt;
  return SourceSpan{first.begin, last.end};
}

}  // namespace talvero::util
