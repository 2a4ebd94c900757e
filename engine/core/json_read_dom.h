// A value built from nlohmann's parser events, as its own DOM builder
// (json_sax_dom_parser) builds it, but with each object's members placed by
// MemberPlacer: reading an object of 100,000 members costs 100,000 steps,
// not a look-up from the first member for each. loads and try_parse_json
// read through it; a parse error ends the parse with false, for the caller
// to tell.
//
//   Json value;
//   JsonDom dom(value);
//   if (!Json::sax_parse(first, last, &dom)) ...;  // not JSON
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/json_read_members.h"

namespace zelto {

class JsonDom {
 public:
  explicit JsonDom(Json& root) : root_(root) {}

  bool null() { return put(nullptr), true; }
  bool boolean(bool v) { return put(v), true; }
  bool number_integer(Json::number_integer_t v) { return put(v), true; }
  bool number_unsigned(Json::number_unsigned_t v) { return put(v), true; }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return put(v), true; }
  bool string(Json::string_t& v) { return put(v), true; }
  bool binary(Json::binary_t& v) { return put(std::move(v)), true; }

  // The parser reads JSON text without knowing a size ahead (-1).
  bool start_object(std::size_t) {
    Json* object = put(Json::value_t::object);
    open_.push_back(object);
    objects_.emplace_back(object->get_ref<Json::object_t&>());
    return true;
  }
  bool key(Json::string_t& name) {
    slot_ = &objects_.back().place(name);
    return true;
  }
  bool end_object() {
    objects_.pop_back();
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    open_.push_back(put(Json::value_t::array));
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }

  template <typename Exception>
  bool parse_error(std::size_t, const std::string&, const Exception&) {
    return false;
  }

 private:
  // The value in its place: the root, the end of the open array, or the
  // member the last key named. No value gains an item or a member while
  // an array or object inside it is open, so the pointers stay good.
  template <typename Value>
  Json* put(Value&& v) {
    if (open_.empty()) {
      root_ = Json(std::forward<Value>(v));
      return &root_;
    }
    if (open_.back()->is_array()) {
      auto& items = open_.back()->get_ref<Json::array_t&>();
      items.emplace_back(std::forward<Value>(v));
      return &items.back();
    }
    *slot_ = Json(std::forward<Value>(v));
    return slot_;
  }

  Json& root_;
  std::vector<Json*> open_;            // the arrays and objects being filled
  std::vector<MemberPlacer> objects_;  // the members of each open object
  Json* slot_ = nullptr;               // the member the last key named
};

}  // namespace zelto
