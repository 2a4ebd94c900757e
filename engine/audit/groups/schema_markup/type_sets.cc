/*
 * Gives each distinct template key and type set a number, which is its index in the matching
 * vector, so entries must never be removed or reordered.
 */
#include "type_sets.h"

namespace zelto::checks::schema_markup {

namespace {

template <typename Value, typename Ids>
std::uint32_t number_of(Value v, std::vector<Value>& values, Ids& ids) {
  auto it = ids.find(v);
  if (it != ids.end()) return it->second;
  const auto n = static_cast<std::uint32_t>(values.size());
  // The map copies v first, because the next line moves it away.
  ids.emplace(v, n);
  values.push_back(std::move(v));
  return n;
}

}  // namespace

TypeSets::Page TypeSets::add(std::string key, std::set<std::string> types) {
  return {number_of(std::move(key), keys_, key_ids_), number_of(std::move(types), sets_, set_ids_)};
}

}  // namespace zelto::checks::schema_markup
