#include "core/json_read_members.h"

#include <utility>

namespace zelto {

MemberPlacer::MemberPlacer(Json::object_t& members) : members_(&members) {}

Json& MemberPlacer::place(std::string name) {
  Json::object_t& members = *members_;
  if (members.size() >= kIndexedFrom) return place_indexed(std::move(name));
  for (auto& member : members) {
    if (member.first == name) return member.second;
  }
  members.emplace_back(std::move(name), nullptr);
  return members.back().second;
}

// The new member is appended first and its position offered to the set; a
// name already there takes the member back off.
Json& MemberPlacer::place_indexed(std::string name) {
  Json::object_t& members = *members_;
  if (!positions_) {
    positions_ = std::make_unique<Positions>(members.size() * 2, PositionHash{&members},
                                             NameEqual{&members});
    for (std::size_t at = 0; at < members.size(); ++at) positions_->insert(at);
  }
  members.emplace_back(std::move(name), nullptr);
  const auto [found, fresh] = positions_->insert(members.size() - 1);
  if (fresh) return members.back().second;
  members.pop_back();
  return (members.begin() + static_cast<std::ptrdiff_t>(*found))->second;
}

}  // namespace zelto
