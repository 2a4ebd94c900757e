// The duplicate content group: each indexable page is read once in the page
// pass and reduced to its Facts, which the FactsTable keeps compactly by
// the page's place in the list of pages (facts_table.h, pages.h); the
// checks compare them after the pass.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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
// The characters of a heading a page's facts keep: two headings that agree
// this far are the same heading. A page of unclosed headings holds the rest
// of the page in each; only this much of each is read and kept.
constexpr std::size_t kHeadingKept = 500;  // of each H2

// A SHA-1 digest, held as its 20 bytes (its hex text takes four times the
// memory, and every indexable page keeps three).
using Print = std::array<std::uint8_t, 20>;
Print print_of(std::string_view data);
std::string hex_of(const Print& p);

// What the page pass reads of one page, before the table keeps it.
struct Facts {
  std::string title, description, h1;
  bool has_doc = false;  // h2, text, words and shtext are set
  std::vector<std::string> h2;
  std::optional<Print> tech;
  Print text{};
  bool words = false;
  Print shtext{};
  // The K smallest of the page's shingles (all of them when it has no
  // more), sorted and distinct; shingle_count says how many it has in all
  // (0: shingles holds every one). The page's full set is read again only
  // when DU-009 compares it with another page.
  std::optional<std::vector<std::uint32_t>> shingles;
  std::uint32_t shingle_count = 0;
};

// The page's raw HTML with every form of its own address taken out.
std::string own_url_out(std::string raw, std::string_view u);
// The raw HTML without canonical links, og:url metas and nonce attributes.
std::string url_bytes_out(std::string_view raw);
// The fingerprint DU-002 compares: the SHA-1 of
// own_url_out(url_bytes_out(raw), u), made with at most one copy of the
// page, and none when nothing is to be taken out (pages can be tens of
// megabytes).
Print tech_print(std::string_view raw, std::string_view u);
// The distinct CRC-32 values of the 5-word shingles of words (lower-cased
// by the caller), sorted; nullopt under 50 words. text, when given, is the
// text the words are views into.
std::optional<std::vector<std::uint32_t>> shingles_of(const std::vector<std::string_view>& words,
                                                      std::string_view text = {});
std::optional<std::vector<std::uint32_t>> shingles_of(const std::vector<std::string>& words);
// The facts of one page, as the page pass reads them.
Facts facts(Crawl& c, const std::string& u, const Doc* d);
// Every shingle of u's main text, read again from its stored page as
// facts() read it; nullopt when the page has none to give.
std::optional<std::vector<std::uint32_t>> all_shingles(Crawl& c, const std::string& u);
using Shingles = std::function<std::optional<std::vector<std::uint32_t>>(const std::string&)>;

// application/x-www-form-urlencoded pairs; keep_empty keeps pairs whose
// value is empty.
std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view query,
                                                            bool keep_empty);

// The groups shared by the first 120 characters of the others' addresses.
std::string others(const std::vector<std::string>& members, const std::string& self);

class FactsTable;
class Pages;

Outcome du001(const Pages& pages, const FactsTable& F);
Final du002(Crawl& c, const Pages& pages, const FactsTable& F);
Final du003(const Pages& pages, const FactsTable& F);
// pairs, when given, receives the most candidate pairs held at once; every
// gives the full shingle set of a page whose facts keep only their smallest
// (a page it cannot give is compared with no other); the pairs are counted
// in `groups` runs of the shingle values, so that about a groups-th of
// them is held at once.
constexpr std::size_t kPairGroups = 8;
Final du009(const Pages& pages, const FactsTable& F, std::size_t* pairs = nullptr,
            const Shingles& every = {}, std::size_t groups = kPairGroups);
Final du012(const Pages& pages);
// DU-004 to DU-007: pages sharing a value; later_page[p] leaves page p out.
using KeyText = std::string (*)(const FactsTable& F, std::size_t p);
Final shared(const Pages& pages, const FactsTable& F, const std::vector<bool>& later_page,
             KeyText key, const std::string& label);

}  // namespace zelto::checks::duplicates
