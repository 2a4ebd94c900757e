// The facts of every page the group judges, held for the checks after the
// page pass by the page's place in its list (see pages.h), in flat arrays:
//  - a page's title, description and H1 are not kept again when they are
//    those the crawl stored with its response (most pages), which are read
//    again when asked; others are numbers in a pool of texts, each kept
//    once;
//  - its H2s, lower-cased as DU-001 compares them, as numbers in a pool of
//    their own (a site's few headings that stand on every page held once);
//  - its fingerprints in arrays of 20-byte prints (the text print the
//    near-duplicate check compares kept apart only for a rendered page);
//  - its smallest shingles packed (packed_set.h) one after another in
//    a store of their own (shingle_store.h), on disk where it can be;
//  - the rest as bits.
// release() lets a part go once the checks that read it are done.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crawl/stored_crawl/stored_crawl.h"
#include "crawl/stored_crawl/text_pool.h"
#include "duplicates.h"
#include "pages.h"
#include "shingle_store.h"

namespace zelto::checks::duplicates {

// The texts the crawl stored with the response of the page at an address.
using StoredTexts = std::function<const PageTexts&(const std::string& url)>;

class FactsTable {
 public:
  enum class Part { fields, headings, tech, text, shingles };

  FactsTable() = default;
  // The table of pages (which must outlive it); stored, when given, reads
  // the texts stored with the response of a page of the address table.
  explicit FactsTable(const Pages* pages, StoredTexts stored = {});

  // Keeps the pages' shingles in an unnamed file in folder from now on
  // (in memory when it cannot hold one); before the first put().
  void spill_to(const std::filesystem::path& folder) { store_.spill_to(folder); }
  void put(std::size_t p, const Facts& f);
  // Throws the error a check fails with when page p kept no facts.
  void need(std::size_t p) const;
  std::size_t size() const { return flags_.size(); }

  bool has_doc(std::size_t p) const { return flags_[p] & kDoc; }
  bool words(std::size_t p) const { return flags_[p] & kWords; }
  std::string title(std::size_t p) const;
  std::string description(std::size_t p) const;
  std::string h1(std::size_t p) const;
  // Page p's H2s (lower case) in document order, as numbers in headings.
  std::span<const std::uint32_t> h2(std::size_t p) const;
  const TextPool& headings() const { return headings_; }
  const Print* tech(std::size_t p) const { return flags_[p] & kTech ? &tech_[p] : nullptr; }
  const Print& text(std::size_t p) const { return text_[p]; }
  const Print& shtext(std::size_t p) const { return shtext_.empty() ? text_[p] : shtext_[p]; }
  bool has_shingles(std::size_t p) const { return flags_[p] & kShingles; }
  // The page's smallest shingles (every one when not cut), sorted, into
  // out (replacing what it held).
  void shingles(std::size_t p, std::vector<std::uint32_t>& out) const;
  bool cut(std::size_t p) const { return flags_[p] & kCut; }

  void release(Part part);

 private:
  enum Flag : std::uint16_t {
    kKept = 1,
    kDoc = 2,
    kWords = 4,
    kTech = 8,
    kShingles = 16,
    kCut = 32,
    // The field is the response record's own.
    kTitleStored = 64,
    kDescriptionStored = 128,
    kH1Stored = 256,
  };
  struct Field {
    std::string PageTexts::*stored;
    Flag flag;
    std::vector<std::uint32_t> FactsTable::*ids;
  };
  std::string field(std::size_t p, const Field& f) const;
  void keep_field(std::size_t p, std::string_view value, const PageTexts* stored, const Field& f);
  static const Field TITLE, DESCRIPTION, H1;

  const Pages* pages_ = nullptr;
  StoredTexts stored_;
  std::vector<std::uint16_t> flags_;
  TextPool fields_;
  // Numbers in fields_ by page; empty while every page's is the record's
  // own or empty.
  std::vector<std::uint32_t> title_, description_, h1_;
  TextPool headings_;
  std::vector<std::uint32_t> h2_ids_;  // every page's, one page after another
  std::vector<std::uint32_t> h2_at_;   // where page p's start in h2_ids_
  std::vector<std::uint32_t> h2_n_;
  std::vector<Print> tech_, text_;
  std::vector<Print> shtext_;  // empty while no page's differs from its text print
  ShingleStore store_;
  std::vector<ShingleStore::Run> shingles_;
};

}  // namespace zelto::checks::duplicates
