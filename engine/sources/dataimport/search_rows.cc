// Search Console and Bing search tables as imported rows: rows that share a
// key fold into one record (clicks and impressions summed, the position
// averaged with the impressions as weights), and Search Console's tables of
// searches by page and of pages by device give page totals besides.
#include <unordered_map>

#include "branches.h"
#include "core/regex.h"
#include "core/text.h"

namespace zelto::dataimport {

namespace {

const std::string kDerived = "_pages_from_";
const Regex kWebAddress("https?://");

std::string trim_bars(std::string_view key) {
  std::size_t a = key.find_first_not_of('|');
  if (a == std::string_view::npos) return "";
  return std::string(key.substr(a, key.find_last_not_of('|') - a + 1));
}

std::optional<std::string> key_of(const std::string& kind, const std::string& page,
                                  const std::string& search, const Record& r, const ColumnMap& f) {
  if (kind == "page") return page;
  if (kind == "query_page") return search + "|" + page;
  if (kind == "page_device") return page + "|" + upper(strip(cell(r, f, "device").text));
  if (kind == "appearance") return strip(cell(r, f, "appearance").text);
  if (kind == "query") return search;
  return std::nullopt;
}

void add_position(Records& t, std::size_t i, const Record& r, const ColumnMap& f,
                  double impressions) {
  if (present(f, "sum_position")) {
    t.sum(i, 2) += num(cell(r, f, "sum_position")).value_or(0);
    t.sum(i, 3) += impressions;
    t.flags(i) |= Records::kFromZero;
  } else if (present(f, "position")) {
    if (auto p = num(cell(r, f, "position"))) {
      double w = impressions != 0 ? impressions : 1;
      t.sum(i, 2) += *p * w;
      t.sum(i, 3) += w;
    }
  }
}

}  // namespace

void derive_pages(const std::string& kind, Imported& out) {
  Records& from = out.at("gsc", kind, Shape::search);
  Records& pages = out.at("gsc", kDerived + kind, Shape::search, true);
  for (std::size_t i = 0; i < from.size(); ++i) {
    const std::string full = from.key(i);
    std::string_view key = full;
    std::string_view page =
        kind == "query_page" ? key.substr(key.find('|') + 1) : key.substr(0, key.rfind('|'));
    std::size_t at = pages.place(page).first;
    pages.sum(at, 0) += from.sum(i, 0);
    pages.sum(at, 1) += from.sum(i, 1);
  }
}

SearchRows::SearchRows(std::string src, std::string kind, const ColumnMap& f, const Absu& absu,
                       Imported& out)
    : src_(std::move(src)), kind_(std::move(kind)), f_(f), absu_(absu), out_(out) {}

void SearchRows::take(const Record& r) {
  const bool paged = kind_ == "page" || kind_ == "query_page" || kind_ == "page_device";
  std::string page = strip(cell(r, f_, "url").text);
  std::string search = strip(cell(r, f_, "query").text);
  std::optional<std::string> key = key_of(kind_, page, search, r, f_);
  if (!key || trim_bars(*key).empty()) return;
  if (kind_ != "query" && kind_ != "appearance" && page.empty()) return;
  if (paged && !kWebAddress.match(page)) {
    page = absu_(page);
    key = key_of(kind_, page, search, r, f_);
  }
  if (!records_) {
    records_ = &out_.at(src_, kind_, Shape::search, kind_ == "page" && src_ == "gsc");
    records_->next_table();
  }
  Records& t = *records_;
  std::size_t i = t.place(*key).first;
  if (t.first_in_table(i)) {  // its sums start again
    for (std::size_t k = 0; k < 5; ++k) t.sum(i, k) = 0;
    t.flags(i) = 0;
    ++keys_;
  }
  double clicks = num(cell(r, f_, "clicks")).value_or(0);
  double impressions = num(cell(r, f_, "impressions")).value_or(0);
  t.sum(i, 0) += clicks;
  t.sum(i, 1) += impressions;
  add_position(t, i, r, f_, impressions);
  if (present(f_, "ctr") && !(t.flags(i) & Records::kHasCtr)) {
    if (auto ctr = num(cell(r, f_, "ctr"))) {
      t.sum(i, 4) = *ctr;
      t.flags(i) |= Records::kHasCtr;
    }
  }
}

long SearchRows::finish() {
  // A table of searches by page or pages by device gives its kind, and the
  // page totals from it, even when it holds no row.
  if (src_ == "gsc" && (kind_ == "query_page" || kind_ == "page_device")) {
    out_.at("gsc", kind_, Shape::search);
  }
  return keys_;
}

}  // namespace zelto::dataimport
