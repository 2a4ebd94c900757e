/*
 * Stores the facts of each page under its place in the page list and hands them back to the
 * checks. The constructor sizes the per-page arrays, put() fills one place, and the readers
 * combine the flag bits with the arrays and pools. A check calls need() first, as a place that was
 * never filled otherwise reads like a page without facts. Once release() has emptied a part, its
 * readers must not be used, because the flag bits stay set.
 */
#include "facts_table.h"

#include <stdexcept>
#include <string>

#include "core/text.h"
#include "crawl/stored_crawl/packed_set.h"

namespace zelto::checks::duplicates {

// Each entry ties a stored text to its flag and its array of numbers, so field() and keep_field()
// serve all three texts.
const FactsTable::Field FactsTable::TITLE{&PageTexts::title, kTitleStored, &FactsTable::title_};
const FactsTable::Field FactsTable::DESCRIPTION{&PageTexts::description, kDescriptionStored,
                                                &FactsTable::description_};
const FactsTable::Field FactsTable::H1{&PageTexts::h1, kH1Stored, &FactsTable::h1_};

FactsTable::FactsTable(const Pages* pages, StoredTexts stored)
    : pages_(pages), stored_(std::move(stored)) {
  const std::size_t n = pages->size();
  flags_.assign(n, 0);
  h2_at_.assign(n, 0);
  h2_n_.assign(n, 0);
  tech_.resize(n);
  text_.resize(n);
  shingles_.resize(n);
}

void FactsTable::need(std::size_t p) const {
  if (!(flags_[p] & kKept))
    throw std::out_of_range("no value is kept for the page " + pages_->url(p));
}

// A flagged text is fetched through stored_ again, so that function must stay callable as long as
// the table is read. Number 0 stands for the empty text.
std::string FactsTable::field(std::size_t p, const Field& f) const {
  if (flags_[p] & f.flag) return stored_(pages_->url(p)).*f.stored;
  const auto& ids = this->*f.ids;
  return ids.empty() ? std::string() : std::string(fields_.at(ids[p]));
}

void FactsTable::keep_field(std::size_t p, std::string_view value, const PageTexts* stored,
                            const Field& f) {
  // The match must be exact: a stored title with outer spaces differs from the stripped value,
  // which then goes to the pool.
  if (stored && !value.empty() && stored->*f.stored == value) {
    flags_[p] |= f.flag;
    return;
  }
  auto& ids = this->*f.ids;
  if (value.empty()) {
    if (!ids.empty()) ids[p] = 0;
    return;
  }
  // Made at the first text that needs a number; pages put earlier read 0 or are flagged.
  if (ids.empty()) ids.assign(flags_.size(), 0);
  ids[p] = fields_.id(value);
}

std::string FactsTable::title(std::size_t p) const {
  return field(p, TITLE);
}
std::string FactsTable::description(std::size_t p) const {
  return field(p, DESCRIPTION);
}
std::string FactsTable::h1(std::size_t p) const {
  return field(p, H1);
}

// The span points into h2_ids_, so a later put() or release() can invalidate it.
std::span<const std::uint32_t> FactsTable::h2(std::size_t p) const {
  return std::span<const std::uint32_t>(h2_ids_).subspan(h2_at_[p], h2_n_[p]);
}

void FactsTable::shingles(std::size_t p, std::vector<std::uint32_t>& out) const {
  store_.read(shingles_[p], out);
}

void FactsTable::put(std::size_t p, const Facts& f) {
  // The shingles first: a page whose shingles cannot be kept keeps nothing.
  const ShingleStore::Run run = f.shingles ? store_.keep(*f.shingles) : ShingleStore::Run{};
  std::uint16_t& flags = flags_[p];
  // Assigned before keep_field() runs, as that adds its bits to this same element.
  flags = kKept;
  const PageTexts* stored =
      stored_ && pages_->position(p) != Pages::npos ? &stored_(pages_->url(p)) : nullptr;
  keep_field(p, f.title, stored, TITLE);
  keep_field(p, f.description, stored, DESCRIPTION);
  keep_field(p, f.h1, stored, H1);
  if (f.has_doc) flags |= kDoc;
  if (f.words) flags |= kWords;
  h2_at_[p] = static_cast<std::uint32_t>(h2_ids_.size());
  h2_n_[p] = static_cast<std::uint32_t>(f.h2.size());
  for (const auto& t : f.h2) h2_ids_.push_back(headings_.id(lower(t)));
  if (f.tech) {
    flags |= kTech;
    tech_[p] = *f.tech;
  }
  text_[p] = f.text;
  // The first differing page copies text_, which already holds the prints of the pages before it.
  // From then on each page must write its own, equal or not.
  if (f.shtext != f.text && shtext_.empty()) shtext_ = text_;
  if (!shtext_.empty()) shtext_[p] = f.shtext;
  if (f.shingles) {
    flags |= kShingles;
    // facts() sets the count only when it cut the shingles down to K.
    if (f.shingle_count != 0) flags |= kCut;
    shingles_[p] = run;
  }
}

void FactsTable::release(Part part) {
  switch (part) {
    case Part::fields:
      fields_ = TextPool();
      title_ = description_ = h1_ = {};
      break;
    case Part::headings:
      headings_ = TextPool();
      h2_ids_ = h2_at_ = h2_n_ = {};
      break;
    case Part::tech:
      tech_ = {};
      break;
    case Part::text:
      text_ = shtext_ = {};
      break;
    case Part::shingles:
      store_ = ShingleStore();
      shingles_ = {};
      break;
  }
}

}  // namespace zelto::checks::duplicates
