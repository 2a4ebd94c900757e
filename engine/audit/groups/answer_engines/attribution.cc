// TE-005 (the answers name the brand), CO-004 (the answers that name it
// link to the site, and the site's pages their web searches returned) and
// CO-027 (the other sites the answers cite).
#include <algorithm>
#include <set>

#include "answer_engines.h"
#include "core/text.h"
#include "core/url_split.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks::answer_engines {

namespace {

constexpr std::size_t PROMPT_CHARS = 60;
constexpr std::size_t LISTED_ANSWERS = 3;
constexpr std::size_t MOST_CITED = 4;

// Engines in code-point order, each "engine x of y".
template <typename Count>
std::string tally(const Intake& in, Count count) {
  std::string out;
  for (const auto& [engine, rows] : in.by_engine) {
    auto [x, y] = count(rows);
    out +=
        (out.empty() ? "" : ", ") + engine + " " + std::to_string(x) + " of " + std::to_string(y);
  }
  return out;
}

std::string join_split(const UrlSplit& s) {
  std::string out;
  if (!s.scheme.empty()) out += s.scheme + ":";
  if (!s.netloc.empty()) out += "//" + s.netloc;
  out += s.path;
  if (!s.query.empty()) out += "?" + s.query;
  if (!s.fragment.empty()) out += "#" + s.fragment;
  return out;
}

// The address linked attribution compares: cleaned, on the site carrying
// the start address's network location, then in the crawl's form.
std::string page(const Intake& in, std::string_view u) {
  std::string t = clean(u);
  try {
    UrlSplit s = url_split(t);
    if (in.mine(u)) s.netloc = in.start_host;
    t = join_split(s);
  } catch (const Error&) {
    // host brackets that do not pair up: compared as cleaned
  }
  std::string n = normalize(t);
  return n.empty() ? t : n;
}

std::string quoted_prompt(const Json& row) {
  return text_of(row, "engine") + " to \"" +
         first_code_points(text_of(row, "prompt"), PROMPT_CHARS) + "\"";
}

}  // namespace

Final te005(const Intake& in) {
  std::string pieces = tally(in, [&](const std::vector<const Json*>& rows) {
    auto named =
        std::count_if(rows.begin(), rows.end(), [&](const Json* a) { return in.mention(*a); });
    return std::pair<long, long>(named, static_cast<long>(rows.size()));
  });
  return Final{{{in.home, "brand named in " + pieces + " answers"}}, in.n, 0, in.needs};
}

Final co004(Intake& in) {
  std::string base = "answers that name the brand link to the site in " +
                     tally(in, [&](const std::vector<const Json*>& rows) {
                       long named = 0, linked = 0;
                       for (const Json* a : rows) {
                         if (!in.mention(*a)) continue;
                         ++named;
                         if (in.linked(*a)) ++linked;
                       }
                       return std::pair<long, long>(linked, named);
                     });
  std::vector<const Json*> searched;
  for (const auto& [key, row] : in.ans) {
    if (row.contains("found")) searched.push_back(&row);
  }
  if (searched.empty()) return Final{{{in.home, base}}, in.n, 0, in.needs};

  try {
    in.start_host = url_split(in.c.start()).netloc;
  } catch (const Error&) {
    in.start_host.clear();
  }
  auto mine_cited = [&](const Json& a) {
    std::set<std::string> out;
    for (const auto& u : list_of(a, "citations")) {
      if (in.mine(u)) out.insert(page(in, u));
    }
    return out;
  };
  std::map<std::string, std::vector<const Json*>> not_cited;
  std::set<std::string> cited_all;
  for (const Json* a : searched) {
    std::set<std::string> cited = mine_cited(*a);
    cited_all.insert(cited.begin(), cited.end());
    auto it = a->find("found");
    if (!it->is_array()) continue;
    for (const auto& f : *it) {
      std::string u = page(in, f.is_object() ? text_of(f, "url") : std::string());
      if (in.mine(u) && !cited.count(u)) not_cited[u].push_back(a);
    }
  }
  std::vector<Finding> found{{in.home, base + "; the site's pages their web searches returned: " +
                                           std::to_string(cited_all.size()) + " cited, " +
                                           std::to_string(not_cited.size()) +
                                           " found by the search, not cited"}};
  for (const auto& [u, rows] : not_cited) {
    std::string e = "found by the search, not cited, in ";
    for (std::size_t i = 0; i < rows.size() && i < LISTED_ANSWERS; ++i) {
      e += (i ? "; " : "") + quoted_prompt(*rows[i]);
    }
    if (rows.size() > LISTED_ANSWERS) {
      e += " and " + std::to_string(rows.size() - LISTED_ANSWERS) + " more";
    }
    found.push_back({u, e + ": the search retrieved it, which does not mean the model read it"});
  }
  return Final{found, in.n, 0, in.needs + "; search results kept beside the citations"};
}

Final co027(const Intake& in) {
  std::vector<std::pair<std::string, long>> third;  // host ("None" when none) -> citations
  std::map<std::string, std::size_t> at;
  std::set<std::string> pages;
  long total = 0;
  for (const auto& [key, row] : in.ans) {
    for (const auto& u : list_of(row, "citations")) {
      if (in.mine(u)) continue;
      std::string h = host_name(u).value_or("None");
      auto [it, fresh] = at.emplace(h, third.size());
      if (fresh) third.emplace_back(h, 0);
      ++third[it->second].second;
      ++total;
      pages.insert(u);
    }
  }
  if (third.empty()) return Final{{}, in.n, 0, in.needs};
  std::stable_sort(third.begin(), third.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string most;
  for (std::size_t i = 0; i < third.size() && i < MOST_CITED; ++i) {
    most += (i ? ", " : "") + third[i].first + " (" + std::to_string(third[i].second) + ")";
  }
  return Final{{{in.home, "the answers cite other sites " + std::to_string(total) + " times (" +
                              std::to_string(pages.size()) + " pages), most often " + most +
                              ": is the brand on them?"}},
               in.n,
               0,
               in.needs};
}

}  // namespace zelto::checks::answer_engines
