// The template keys and type sets of the indexable pages, each distinct one
// kept once: most pages of a site share their template's key and the same
// few types, so a page holds two numbers instead of its own copies.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "core/name_hash.h"

namespace zelto::checks::schema_markup {

class TypeSets {
 public:
  // (template key, type set) of one page as the numbers of its two texts.
  using Page = std::pair<std::uint32_t, std::uint32_t>;

  Page add(std::string key, std::set<std::string> types);
  const std::string& key(const Page& p) const { return keys_[p.first]; }
  const std::set<std::string>& types(const Page& p) const { return sets_[p.second]; }

 private:
  std::vector<std::string> keys_;
  NameMap<std::uint32_t> key_ids_;
  std::vector<std::set<std::string>> sets_;
  std::map<std::set<std::string>, std::uint32_t> set_ids_;
};

}  // namespace zelto::checks::schema_markup
