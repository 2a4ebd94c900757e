// Maps of many keys kept in first-seen order with a hash index beside
// them: the ordered JSON object searches its members one by one, which a
// day of 50,000 pages cannot afford. Each key is stored once: the entries
// sit in a deque, which never moves them, and the index views their keys.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/json.h"
#include "core/name_hash.h"

namespace zelto::clarity {

template <typename T>
class Keyed {
 public:
  // The entry of key, made with T{} when it is new.
  T& at(const std::string& key) {
    auto it = index_.find(key);
    if (it != index_.end()) return items_[it->second].second;
    auto& entry = items_.emplace_back(key, T{});
    index_.emplace(entry.first, static_cast<std::uint32_t>(items_.size() - 1));
    return entry.second;
  }
  const T* find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &items_[it->second].second;
  }
  // The entries; their keys are viewed by the index, so change the values only.
  std::deque<std::pair<std::string, T>>& items() { return items_; }
  const std::deque<std::pair<std::string, T>>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }

 private:
  std::deque<std::pair<std::string, T>> items_;
  NameViewMap<std::uint32_t> index_;
};

// Appends a member known to be new, without the object's search for it.
inline void append_new(Json& object, std::string key, Json value) {
  auto& members = object.get_ref<Json::object_t&>();
  static_cast<Json::object_t::Container&>(members).emplace_back(std::move(key), std::move(value));
}

}  // namespace zelto::clarity
