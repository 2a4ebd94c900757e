// The orders of check rows, findings and tickets, and ticket examples.
#include <algorithm>
#include <fstream>
#include <tuple>

#include "all_flags.h"
#include "core/name_hash.h"
#include "core/text.h"
#include "crawl/templates/templates.h"

namespace zelto::xlsx {

namespace {

std::int64_t count_or_zero(const Json& v) {
  Json n = to_int(v);
  return n.is_number_integer() ? n.get<std::int64_t>() : 0;
}

}  // namespace

void sort_checks(std::vector<Flagged>& checks) {
  using Key = std::tuple<int, std::int64_t, std::string, std::string>;
  std::vector<std::pair<Key, Flagged>> keyed;
  keyed.reserve(checks.size());
  for (auto& c : checks) {
    Key k{c.type->rank, -c.urls, category(*c.check), c.check->at("check_id").get<std::string>()};
    keyed.emplace_back(std::move(k), std::move(c));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  checks.clear();
  for (auto& [k, c] : keyed) checks.push_back(std::move(c));
}

Reach reach_of(const PageTable& pages, const NameMap<std::int64_t>& outside_clicks) {
  return [&pages, &outside_clicks](std::string_view url) -> std::pair<std::int64_t, std::int64_t> {
    std::uint32_t at = pages.find(url);
    if (at == PageTable::npos) {
      auto out = outside_clicks.find(std::string(url));
      return {out == outside_clicks.end() ? 0 : out->second, 0};
    }
    return {pages.clicks(at).value_or(0), pages.inlinks(at)};
  };
}

TopRows::TopRows(const Reach& reach, std::int64_t keep)
    : reach_(reach), keep_(static_cast<std::size_t>(std::max<std::int64_t>(keep, 0))) {}

// Most clicks, most inlinks, then the address; rows alike keep their order.
bool TopRows::before(const Key& a, const std::string& ua, const Key& b,
                     const std::string& ub) const {
  if (a.clicks != b.clicks) return a.clicks < b.clicks;
  if (a.inlinks != b.inlinks) return a.inlinks < b.inlinks;
  if (ua != ub) return ua < ub;
  return a.place < b.place;
}

bool TopRows::before(const Key& a, const Key& b) const {
  return before(a, rows_[a.row].url, b, rows_[b.row].url);
}

void TopRows::offer(FlagRow row) {
  std::size_t place = offered_++;
  if (keep_ == 0) return;
  auto [clicks, inlinks] = reach_(row.url);
  Key fresh{-clicks, -inlinks, place, rows_.size()};
  // The heap's first key is the last row kept so far.
  auto worse = [&](const Key& a, const Key& b) { return before(a, b); };
  if (heap_.size() < keep_) {
    rows_.push_back(std::move(row));
    heap_.push_back(fresh);
    std::push_heap(heap_.begin(), heap_.end(), worse);
    return;
  }
  const Key& last = heap_.front();
  if (!before(fresh, row.url, last, rows_[last.row].url)) return;
  std::pop_heap(heap_.begin(), heap_.end(), worse);
  fresh.row = heap_.back().row;
  rows_[fresh.row] = std::move(row);
  heap_.back() = fresh;
  std::push_heap(heap_.begin(), heap_.end(), worse);
}

std::vector<FlagRow> TopRows::take() {
  std::sort(heap_.begin(), heap_.end(), [&](const Key& a, const Key& b) { return before(a, b); });
  std::vector<FlagRow> out;
  out.reserve(heap_.size());
  for (const Key& k : heap_) out.push_back(std::move(rows_[k.row]));
  rows_.clear();
  heap_.clear();
  offered_ = 0;
  return out;
}

void order_rows(std::vector<FlagRow>& rows, const Reach& reach, std::int64_t keep) {
  TopRows top(reach, keep);
  for (auto& r : rows) top.offer(std::move(r));
  rows = top.take();
}

void sort_tickets(std::vector<const Json*>& tickets, const NameMap<const Flagged*>& by_id) {
  using Key = std::tuple<int, std::int64_t, std::string, std::string>;
  std::vector<std::pair<Key, const Json*>> keyed;
  for (const Json* t : tickets) {
    std::string id = t->at("check_id").get<std::string>();
    keyed.push_back({{by_id.at(id)->type->rank, -count_or_zero(member(*t, "urls")), id,
                      text_of(t->at("template"))},
                     t});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  tickets.clear();
  for (const auto& [k, t] : keyed) tickets.push_back(t);
}

std::string example(const Json& ticket, const std::string& group,
                    const std::map<std::pair<std::string, std::string>, std::string>& ex,
                    const std::filesystem::path& run) {
  auto it = ex.find({text_of(ticket.at("check_id")), group});
  if (it != ex.end() && !it->second.empty()) return it->second;
  std::string base = templates::ticket_base(ticket.at("key").get<std::string>());
  std::ifstream in(run / "tickets" / (base + ".urls.txt"), std::ios::binary);
  if (!in) return "";
  std::string line;
  char c;
  while (in.get(c) && c != '\n' && c != '\r') line += c;
  if (in.bad()) return "";
  if (!is_valid_utf8(line)) {
    throw Error("The URL list of ticket " + ticket.at("key").get<std::string>() +
                " is not UTF-8 text, so its example URL cannot be read.");
  }
  return strip(line);
}

}  // namespace zelto::xlsx
