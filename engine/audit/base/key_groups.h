// Pages that share a key, found without holding every page's key: each
// page's key is hashed, the pages are sorted by hash, and only the pages
// whose hash another shares have their key worked out again and compared,
// so two keys are in one group exactly when they are equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelto::checks {

// Page p's key, nullopt when the page has none.
using KeyOf = std::function<std::optional<std::string>(std::uint32_t p)>;

// The groups of two pages or more of 0 … n-1 that share a key, in the order
// of their first page, each group's pages in order.
std::vector<std::vector<std::uint32_t>> key_groups(std::size_t n, const KeyOf& key);

// Parts joined so that two joined keys are equal exactly when their parts
// are (each part led by its length).
void add_part(std::string& key, std::string_view part);

}  // namespace zelto::checks
