/*
 * Numbers each distinct pair of state and reason, so an entry carries just an index.
 */
#include "url_states.h"

namespace zelto::checks {

void UrlStates::add(std::string_view url, std::string state, std::string reason) {
  auto key = std::make_pair(std::move(state), std::move(reason));
  auto [it, fresh] = pair_index_.try_emplace(key, static_cast<std::uint32_t>(pairs_.size()));
  if (fresh) pairs_.push_back(UrlState{key.first, key.second});
  entries_.set(url, it->second);
}

void UrlStates::seal() {
  entries_.seal();
  // Frees the index; a known pair added after this would get a new number.
  decltype(pair_index_)().swap(pair_index_);
}

}  // namespace zelto::checks
