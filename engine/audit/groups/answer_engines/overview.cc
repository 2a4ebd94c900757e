// CO-047: for each tracked search, what Google's results pages showed when
// the DataForSEO source asked it with the AI Overview loaded: how often an
// Overview appeared, how many of its sources rank on page one, whether the
// site ranks there and is cited. One finding a search; a report, not faults.
#include <algorithm>
#include <set>

#include "answer_engines.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks::answer_engines {

namespace {

constexpr std::size_t FAILURE_CHARS = 120;
constexpr std::size_t SUB_QUESTIONS = 4;
const std::string HIDDEN = "hidden";

const std::string NONE_ASKED =
    // clang-format off
    "Google results with the AI Overview for the property's tracked searches (none asked: choose tracked searches in the Property screen, then DataForSEO in the crawl)";
// clang-format on

// The texts of one list field of several rows, each once, in order.
std::vector<std::string> union_of(const std::vector<const Json*>& rows, const char* field) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const Json* r : rows) {
    for (auto& v : list_of(*r, field)) {
      if (seen.insert(v).second) out.push_back(std::move(v));
    }
  }
  return out;
}

std::string no_trailing_slash(std::string u) {
  while (!u.empty() && u.back() == '/') u.pop_back();
  return u;
}

bool shown(const Json& r) {
  auto it = r.find("shown");
  return it != r.end() && it->is_boolean() && it->get<bool>();
}

std::string site_page(const std::vector<std::string>& own_p1) {
  return own_p1.empty() ? "is not on page one" : "is on page one (" + own_p1.front() + ")";
}

}  // namespace

Final ai_overview(Crawl& c, bool ok, const std::string& why) {
  std::string home = normalize(c.start());
  if (home.empty()) home = c.start();
  if (!ok) return Final{{}, 0, 1, why};
  auto rows = c.source("dataforseo", "ai_overview");
  if (rows.empty()) return Final{{}, 0, 1, NONE_ASKED};
  std::map<std::string, std::vector<const Json*>> by;
  for (const auto& [key, row] : rows) by[text_of(row, "query")].push_back(&row);

  std::vector<Finding> out;
  std::int64_t nc = 0;
  std::size_t runs_each = 0;
  for (const auto& [q, runs] : by) {
    runs_each = std::max(runs_each, runs.size());
    const std::string name = "\"" + q + "\"";
    std::vector<const Json*> good, in_view;
    for (const Json* r : runs) {
      if (!r->contains("failed")) good.push_back(r);
    }
    if (good.empty()) {
      ++nc;
      out.push_back({home,
                     name + ": DataForSEO gave no results page (" +
                         first_code_points(text_of(*runs.front(), "failed"), FAILURE_CHARS) + ")",
                     "review"});
      continue;
    }
    for (const Json* r : good) {
      if (shown(*r)) in_view.push_back(r);
    }
    std::vector<std::string> own_p1 = union_of(good, "own_page_one");
    std::vector<std::string> paa = union_of(good, "paa");
    const std::string& at = own_p1.empty() ? home : own_p1.front();
    if (in_view.empty()) {
      out.push_back({at, name + ": no AI Overview in " + std::to_string(good.size()) + " of " +
                             std::to_string(good.size()) + " loads; the site's page " +
                             site_page(own_p1)});
      continue;
    }
    std::vector<std::string> srcs = union_of(in_view, "sources");
    std::size_t hidden = static_cast<std::size_t>(std::count(srcs.begin(), srcs.end(), HIDDEN));
    srcs.erase(std::remove(srcs.begin(), srcs.end(), HIDDEN), srcs.end());
    std::set<std::string> p1;
    for (const Json* r : good) {
      for (const char* field : {"page_one", "videos"}) {
        for (const auto& v : list_of(*r, field)) p1.insert(no_trailing_slash(v));
      }
    }
    std::size_t on =
        static_cast<std::size_t>(std::count_if(srcs.begin(), srcs.end(), [&](const std::string& s) {
          return p1.count(no_trailing_slash(s));
        }));
    std::vector<std::string> own_src = union_of(in_view, "own_sources");
    std::string e = name + ": AI Overview shown in " + std::to_string(in_view.size()) + " of " +
                    std::to_string(good.size()) + " loads; " + std::to_string(on) + " of " +
                    std::to_string(srcs.size()) + " of its sources are page-one results";
    if (hidden) e += " (" + std::to_string(hidden) + " hidden by Google, not counted)";
    e += "; the site's page " + site_page(own_p1);
    e += own_src.empty() ? " and is not among the Overview's sources"
                         : " and is cited by the Overview (" + own_src.front() + ")";
    if (!paa.empty()) {
      e += "; sub-questions shown: ";
      for (std::size_t i = 0; i < paa.size() && i < SUB_QUESTIONS; ++i)
        e += (i ? "; " : "") + paa[i];
    }
    out.push_back({at, e});
  }
  std::int64_t searches = static_cast<std::int64_t>(by.size());
  return Final{out, searches - nc, nc,
               "Google results with the AI Overview for " + std::to_string(searches) +
                   " tracked searches, " + std::to_string(runs_each) +
                   " loads each (DataForSEO); rank on page one before an AI citation is expected"};
}

}  // namespace zelto::checks::answer_engines
