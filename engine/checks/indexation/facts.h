// The page facts: what the group's site-level checks later compare across
// pages, taken from each HTML page in the page pass and kept until the
// audit ends, so only what those checks read, small: fragment target
// names as CRC-32 values in a sorted array, one boolean for link targets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checks/base/checks_base.h"

namespace zelto::checks::indexation {

struct Frag {
  std::string href;      // as written, trimmed
  std::string fragment;  // percent-decoded, cut at ":~:"
  std::string target;    // the resolved link target, "" when none
};

struct Facts {
  std::string lang;   // html lang up to its first "-", lower case
  bool tree = false;  // taken from a parsed document; the fields below only then
  std::vector<std::optional<std::string>> next, prev;  // rel=next/prev targets
  std::vector<std::uint32_t> ids;                      // CRC-32 of every id and a@name, sorted
  std::vector<Frag> frags;                             // links with a usable fragment
  std::optional<std::pair<std::string, bool>> nx;  // first rel=next, and whether an <a> links it
};

// The CRC-32 (zlib, starting value 0) of a name's UTF-8 bytes.
std::uint32_t name_hash(std::string_view name);
bool has_id(const std::vector<std::uint32_t>& ids, std::uint32_t h);
// The href values, as written, of the link elements whose rel is exactly
// rel once N, E, X, T, P, R and V are lower-cased.
std::vector<std::string> relnp(const Doc& d, std::string_view rel);
Facts facts(Crawl& c, const std::string& u, const Doc* d);

}  // namespace zelto::checks::indexation
