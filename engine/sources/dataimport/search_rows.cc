// Search Console and Bing search tables as imported rows: rows that share a
// key fold into one record (clicks and impressions summed, the position
// averaged with the impressions as weights), and Search Console's tables of
// searches by page and of pages by device give page totals besides.
#include <unordered_map>

#include "branches.h"
#include "core/numbers.h"
#include "core/regex.h"
#include "core/text.h"

namespace zelto::dataimport {

namespace {

const std::string kDerived = "_pages_from_";

struct Totals {
  double clicks = 0, impressions = 0, pos = 0, posw = 0;
  std::optional<double> ctr;
  bool zero = false;  // positions summed from 0
};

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

void add_position(Totals& t, const Record& r, const ColumnMap& f, double impressions) {
  if (present(f, "sum_position")) {
    t.pos += num(cell(r, f, "sum_position")).value_or(0);
    t.posw += impressions;
    t.zero = true;
  } else if (present(f, "position")) {
    if (auto p = num(cell(r, f, "position"))) {
      double w = impressions != 0 ? impressions : 1;
      t.pos += *p * w;
      t.posw += w;
    }
  }
}

Json record_of(const Totals& t, bool with_ctr) {
  Json rec{{"clicks", t.clicks}, {"impressions", t.impressions}};
  if (t.posw != 0) rec["position"] = round_half_even(t.pos / t.posw + (t.zero ? 1 : 0), 2);
  if (with_ctr) {
    if (t.impressions != 0) {
      rec["ctr"] = round_half_even(t.clicks / t.impressions, 4);
    } else {
      rec["ctr"] = t.ctr && *t.ctr != 0 ? *t.ctr : 0.0;
    }
  }
  return rec;
}

void derive_pages(const std::string& kind, Imported& out) {
  std::vector<std::pair<std::string, std::pair<double, double>>> pages;
  std::unordered_map<std::string, std::size_t> at;
  for (const auto& [key, rec] : out.at("gsc", kind).items()) {
    std::string page =
        kind == "query_page" ? key.substr(key.find('|') + 1) : key.substr(0, key.rfind('|'));
    auto [it, fresh] = at.try_emplace(page, pages.size());
    if (fresh) pages.push_back({page, {0, 0}});
    pages[it->second].second.first += rec["clicks"].get<double>();
    pages[it->second].second.second += rec["impressions"].get<double>();
  }
  out.at("gsc", kDerived + kind) = Json::object();
  for (const auto& [page, sums] : pages) {
    out.entry("gsc", kDerived + kind, page) =
        Json{{"clicks", sums.first},
             {"impressions", sums.second},
             {"ctr", sums.second != 0 ? round_half_even(sums.first / sums.second, 4) : 0.0}};
  }
}

}  // namespace

long search_rows(const std::vector<Record>& rows, const std::string& src, const std::string& kind,
                 const ColumnMap& f, const Absu& absu, Imported& out) {
  static const Regex kWebAddress("https?://");
  std::vector<std::pair<std::string, Totals>> totals;
  std::unordered_map<std::string, std::size_t> at;
  bool paged = kind == "page" || kind == "query_page" || kind == "page_device";
  for (const Record& r : rows) {
    std::string page = strip(cell(r, f, "url").text);
    std::string search = strip(cell(r, f, "query").text);
    std::optional<std::string> key = key_of(kind, page, search, r, f);
    if (!key || trim_bars(*key).empty()) continue;
    if (kind != "query" && kind != "appearance" && page.empty()) continue;
    if (paged && !kWebAddress.match(page)) {
      page = absu(page);
      key = key_of(kind, page, search, r, f);
    }
    auto [it, fresh] = at.try_emplace(*key, totals.size());
    if (fresh) totals.emplace_back(*key, Totals{});
    Totals& t = totals[it->second].second;
    double clicks = num(cell(r, f, "clicks")).value_or(0);
    double impressions = num(cell(r, f, "impressions")).value_or(0);
    t.clicks += clicks;
    t.impressions += impressions;
    add_position(t, r, f, impressions);
    if (present(f, "ctr") && !t.ctr) t.ctr = num(cell(r, f, "ctr"));
  }
  bool with_ctr = kind == "page" && src == "gsc";
  // The keys' index goes before the records are made, and each key as its
  // record is: a report of a million pages holds its keys once at a time.
  std::unordered_map<std::string, std::size_t>().swap(at);
  for (auto& [key, t] : totals) {
    out.entry(src, kind, key) = record_of(t, with_ctr);
    std::string().swap(key);
  }
  if (src == "gsc" && (kind == "query_page" || kind == "page_device")) derive_pages(kind, out);
  return static_cast<long>(totals.size());
}

}  // namespace zelto::dataimport
