#pragma once
// Reading one secret out of the earlier desktop version's store.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace talvero::store {

// The text found by following `members` (object member names) from the top of
// the first earlier-version store (`find_legacy_store`, this version's own
// file skipped), decoded with `decode_legacy_secret`. None when there is no
// such store, the path does not end at a text, or the text is not in the
// secret form.
std::optional<std::string> read_legacy_secret(const std::optional<std::filesystem::path>& current_store_path,
                                              std::initializer_list<std::string_view> members);

}  // namespace talvero::store
