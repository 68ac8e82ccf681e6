/*
 * Walks down the earlier store one object member at a time and decodes the text it ends at, giving
 * none as soon as a step fails.
 */
#include "store/legacy_secret.h"

#include "store/legacy_store.h"

namespace talvero::store {

std::optional<std::string> read_legacy_secret(const std::optional<std::filesystem::path>& current_store_path,
                                              std::initializer_list<std::string_view> members) {
  std::optional<Json> legacy = find_legacy_store(current_store_path);
  if (!legacy) return std::nullopt;
  // Points into `legacy`, which outlives the walk. With no members, the top value itself has to be
  // the text.
  const Json* value = &*legacy;
  for (std::string_view member : members) {
    if (!value->is_object()) return std::nullopt;
    auto found = value->find(std::string(member));
    if (found == value->end()) return std::nullopt;
    value = &*found;
  }
  if (!value->is_string()) return std::nullopt;
  return decode_legacy_secret(value->get_ref<const std::string&>());
}

}  // namespace talvero::store
