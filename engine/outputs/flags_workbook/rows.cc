// The orders of check rows, findings and tickets, and ticket examples.
#include <algorithm>
#include <fstream>
#include <tuple>

#include "all_flags.h"
#include "core/text.h"
#include "crawl/templates/zelto_templates.h"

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

Reach reach_of(const PageTable& pages) {
  return [&pages](std::string_view url) -> std::pair<std::int64_t, std::int64_t> {
    std::uint32_t at = pages.find(url);
    if (at == PageTable::npos) return {0, 0};
    return {pages.clicks(at).value_or(0), pages.inlinks(at)};
  };
}

void order_rows(std::vector<FlagRow>& rows, const Reach& reach, std::int64_t keep) {
  using Key = std::tuple<std::int64_t, std::int64_t, std::size_t>;  // clicks, inlinks, place
  std::vector<Key> keyed;
  keyed.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto [clicks, inlinks] = reach(rows[i].url);
    keyed.emplace_back(-clicks, -inlinks, i);
  }
  // Most clicks, most inlinks, then the address; rows alike keep their order.
  auto before = [&](const Key& a, const Key& b) {
    if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) < std::get<0>(b);
    if (std::get<1>(a) != std::get<1>(b)) return std::get<1>(a) < std::get<1>(b);
    const std::string& ua = rows[std::get<2>(a)].url;
    const std::string& ub = rows[std::get<2>(b)].url;
    if (ua != ub) return ua < ub;
    return std::get<2>(a) < std::get<2>(b);
  };
  auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(keep, 0, std::int64_t(rows.size())));
  std::partial_sort(keyed.begin(), keyed.begin() + static_cast<std::ptrdiff_t>(n), keyed.end(),
                    before);
  std::vector<FlagRow> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(std::move(rows[std::get<2>(keyed[i])]));
  rows = std::move(out);
}

void sort_tickets(std::vector<const Json*>& tickets,
                  const std::unordered_map<std::string, const Flagged*>& by_id) {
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

std::string example(const Json& ticket,
                    const std::map<std::pair<std::string, std::string>, std::string>& ex,
                    const std::filesystem::path& run) {
  auto it = ex.find({text_of(ticket.at("check_id")), text_of(ticket.at("template"))});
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
