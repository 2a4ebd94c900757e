// Maps of many keys kept in first-seen order with a hash index beside
// them: the ordered JSON object searches its members one by one, which a
// day of 50,000 pages cannot afford.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::clarity {

template <typename T>
class Keyed {
 public:
  // The entry of key, made with T{} when it is new.
  T& at(const std::string& key) {
    auto [it, fresh] = index_.try_emplace(key, items_.size());
    if (fresh) items_.emplace_back(key, T{});
    return items_[it->second].second;
  }
  const T* find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &items_[it->second].second;
  }
  std::vector<std::pair<std::string, T>>& items() { return items_; }
  const std::vector<std::pair<std::string, T>>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }

 private:
  std::vector<std::pair<std::string, T>> items_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Appends a member known to be new, without the object's search for it.
inline void append_new(Json& object, std::string key, Json value) {
  auto& members = object.get_ref<Json::object_t&>();
  static_cast<Json::object_t::Container&>(members).emplace_back(std::move(key), std::move(value));
}

}  // namespace zelto::clarity
