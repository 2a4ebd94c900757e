// Rows of key -> JSON data in the order their keys first came, each key
// once, found through a hash index beside that order. A later row of a key
// replaces the earlier one's data in its first place, as an ordered JSON
// object's `obj[key] = data` does, but without its cost: an ordered object
// looks each key up from its first member, so 100,000 distinct keys cost
// 5 billion comparisons (a minute and a half); here they cost 100,000
// lookups.
//
//   Keyed m;
//   m.at("/a") = 1;  m.at("/b") = 2;  m.at("/a") = 3;
//   std::move(m).object()   -> {"/a": 3, "/b": 2}
//
// Rows never move once made (a deque), so the index keeps views of their
// keys. The keys come from outside (URLs of an export, of a site), so the
// index hashes them with the keyed NameHash.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "core/json.h"
#include "core/name_hash.h"

namespace zelto::runs {

class Keyed {
 public:
  using Row = std::pair<std::string, Json>;
  Keyed() = default;
  Keyed(Keyed&&) = default;
  Keyed& operator=(Keyed&&) = default;
  // A copy would keep the views of the rows it was copied from.
  Keyed(const Keyed&) = delete;
  Keyed& operator=(const Keyed&) = delete;

  // The data under key, made null when the key is new.
  Json& at(std::string_view key) {
    if (auto it = place_.find(key); it != place_.end()) return it->second->second;
    Row& row = rows_.emplace_back(std::string(key), Json());
    place_.emplace(row.first, &row);
    return row.second;
  }
  const Json* find(std::string_view key) const {
    auto it = place_.find(key);
    return it == place_.end() ? nullptr : &it->second->second;
  }
  const std::deque<Row>& rows() const { return rows_; }
  // Rows whose data may be taken; their keys stay (the index views them).
  std::deque<Row>& rows() { return rows_; }
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }

  // The rows as one JSON object in their order, each member appended (the
  // keys are distinct, so none is looked for). Leaves the rows empty.
  Json object() && {
    Json out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    members.reserve(rows_.size());
    place_.clear();
    for (auto& [key, data] : rows_) members.emplace_back(std::move(key), std::move(data));
    rows_.clear();
    return out;
  }

 private:
  std::deque<Row> rows_;
  NameViewMap<Row*> place_;
};

}  // namespace zelto::runs
