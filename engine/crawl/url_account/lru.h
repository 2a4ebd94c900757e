// A cache of the results of a function of one text, keeping the most
// recently used results.
#pragma once

#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include "core/name_hash.h"

namespace zelto::acct {

class LruCache {
 public:
  LruCache(std::function<std::string(std::string_view)> fn, std::size_t capacity)
      : fn_(std::move(fn)), capacity_(capacity) {}

  std::string operator()(std::string_view arg) {
    std::string key(arg);
    if (auto it = index_.find(key); it != index_.end()) {
      order_.splice(order_.begin(), order_, it->second);
      return it->second->second;
    }
    ++calls_;
    std::string value = fn_(arg);
    order_.emplace_front(key, value);
    index_.emplace(std::move(key), order_.begin());
    if (order_.size() > capacity_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    return value;
  }
  std::size_t size() const { return order_.size(); }
  // How many times the function itself ran.
  std::size_t calls() const { return calls_; }

 private:
  std::function<std::string(std::string_view)> fn_;
  std::size_t capacity_;
  std::size_t calls_ = 0;
  std::list<std::pair<std::string, std::string>> order_;
  NameMap<std::list<std::pair<std::string, std::string>>::iterator> index_;
};

}  // namespace zelto::acct
