// The page facts of every HTML page, held compactly from the page pass to
// the end of the audit: a byte of flags and a language number per page, and
// the rest (ids, fragment links, rel=next/prev, blocked resources, forms)
// packed into shared blocks of bytes, decoded when read. A page with none
// of those lists costs its flags, its language number and an empty view.
//
// Packed layout, each section in turn: ids (count, then the sorted values
// as gaps), fragment links (count, then per link a bare-"#" bit, the
// fragment, the target), next, prev (count, then targets), the blocked
// resources of each kind (count, then addresses) and the forms (count,
// then target and field). Numbers are LEB128; an address is 0 (none), 1
// and a text, or its position in the crawl's address table plus 2, so an
// address the crawl holds costs a few bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "core/name_hash.h"

#include "crawl/stored_crawl/stored_crawl.h"
#include "facts.h"

namespace zelto::checks::indexation {

// The parts of a page's facts a reader asks for (the flags and the
// language always come).
enum FactParts : unsigned {
  kFlagsOnly = 0,
  kIds = 1,
  kFrags = 2,
  kLinks = 4,  // next and prev
  kRes = 8,
  kForms = 16,
  kAllParts = 31,
};

class FactsTable {
 public:
  // pages: how many positions; table: the crawl's addresses (may be null).
  FactsTable(std::size_t pages, std::shared_ptr<const AddressTable> table);

  std::size_t size() const { return flags_.size(); }
  void put(std::size_t i, const Facts& f);
  void clear(std::size_t i);
  bool has(std::size_t i) const { return flags_[i] & kHas; }
  bool tree(std::size_t i) const { return flags_[i] & kTree; }
  const std::string& lang(std::size_t i) const { return langs_[lang_[i]]; }
  // Whether the page's ids hold h.
  bool has_id(std::size_t i, std::uint32_t h) const;
  // The facts of position i with the asked parts filled, none when the
  // page has no facts.
  std::optional<Facts> get(std::size_t i, unsigned parts = kAllParts) const;
  // Bytes the table holds (its arrays and blocks, not the language map).
  std::size_t bytes() const;

 private:
  enum Flag : std::uint8_t { kHas = 1, kTree = 2, kTagged = 4, kNextLinked = 8 };
  std::uint32_t lang_number(const std::string& lang);
  std::shared_ptr<const AddressTable> table_;
  std::vector<std::uint8_t> flags_;
  std::vector<std::uint32_t> lang_;  // into langs_; 0 is ""
  std::vector<std::string> langs_;
  NameMap<std::uint32_t> lang_numbers_;
  std::vector<StoredText> packed_;
  TextBlocks blocks_;
};

}  // namespace zelto::checks::indexation
