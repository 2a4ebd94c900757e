// The duplicate content group: each indexable page is read once in the page
// pass and reduced to its Facts; the checks compare Facts after the pass.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audit/base/checks_base.h"

namespace zelto::checks::duplicates {

constexpr double SIMILAR = 0.9;
constexpr std::size_t K = 64;
constexpr std::size_t kShingleWords = 5;
constexpr std::size_t kLeastWords = 50;

struct Facts {
  std::string title, description, h1;
  bool has_doc = false;  // h2, text, words and shtext are set
  std::vector<std::string> h2;
  std::optional<std::string> tech;
  std::string text;
  bool words = false;
  std::string shtext;
  std::optional<std::vector<std::uint32_t>> shingles;  // sorted, distinct
};
using FactsTable = std::map<std::string, Facts>;

// The page's raw HTML with every form of its own address taken out.
std::string own_url_out(std::string raw, std::string_view u);
// The raw HTML without canonical links, og:url metas and nonce attributes.
std::string url_bytes_out(std::string_view raw);
// The distinct CRC-32 values of the 5-word shingles of words (lower-cased
// by the caller), sorted; nullopt under 50 words. text, when given, is the
// text the words are views into.
std::optional<std::vector<std::uint32_t>> shingles_of(const std::vector<std::string_view>& words,
                                                      std::string_view text = {});
std::optional<std::vector<std::uint32_t>> shingles_of(const std::vector<std::string>& words);
Facts facts(Crawl& c, const std::string& u, const Doc* d);

// application/x-www-form-urlencoded pairs; keep_empty keeps pairs whose
// value is empty.
std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view query,
                                                            bool keep_empty);

// The groups shared by the first 120 characters of the others' addresses.
std::string others(const std::vector<std::string>& members, const std::string& self);

Final du001(const FactsTable& F, const std::vector<std::string>& idx);
Final du002(Crawl& c, const FactsTable& F, const std::vector<std::string>& idx);
Final du003(const FactsTable& F, const std::vector<std::string>& idx);
// pairs, when given, receives the number of candidate pairs counted.
Final du009(const FactsTable& F, const std::vector<std::string>& idx, std::size_t* pairs = nullptr);
Final du012(const std::vector<std::string>& idx);
// DU-004 to DU-007: pages sharing a value.
Final shared(const FactsTable& F, const std::vector<std::string>& idx,
             const std::set<std::string>& later_page, std::string (*key)(const Facts&),
             const std::string& label);

}  // namespace zelto::checks::duplicates
