// The members of one object while a reader fills it, placed as every reader
// of JSON text places them: in document order, a repeated name keeping its
// first place and taking the last value ({"z": 1, "a": 2, "z": 3} reads as
// {"z": 3, "a": 2}).
//
// The ordered model looks a name up from its object's first member, so an
// object of 100,000 members (a log record's per_url) cost 10 s to read.
// Here a small object is still searched from its start, and past
// kIndexedFrom members a hash set of member positions finds a repeated name
// at once, so reading an object costs time in proportion to its members.
// The set hashes names with the keyed NameHash: names a sender built to
// share one std::hash value would put every member in one bucket.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/json.h"
#include "core/name_hash.h"

namespace zelto {

class MemberPlacer {
 public:
  // Past this many members, names are found through the hash set.
  static constexpr std::size_t kIndexedFrom = 16;

  explicit MemberPlacer(Json::object_t& members);

  // The value to fill for `name`: a new null member at the end, or the
  // value of the member of that name already read.
  Json& place(std::string name);

 private:
  // (ordered_map's operator[] takes a name, not a position.)
  static const std::string& name_at(const Json::object_t& members, std::size_t at) {
    return (members.begin() + static_cast<std::ptrdiff_t>(at))->first;
  }

  // Hashes and compares members by the name at their position, so the set
  // holds no copy of a name.
  struct PositionHash {
    const Json::object_t* members;
    std::size_t operator()(std::size_t at) const {
      return zelto::NameHash{}(name_at(*members, at));
    }
  };
  struct NameEqual {
    const Json::object_t* members;
    bool operator()(std::size_t a, std::size_t b) const {
      return name_at(*members, a) == name_at(*members, b);
    }
  };

  Json& place_indexed(std::string name);

  using Positions = std::unordered_set<std::size_t, PositionHash, NameEqual>;

  Json::object_t* members_;
  std::unique_ptr<Positions> positions_;  // made once the object is big
};

}  // namespace zelto
