// site(): the values every site check shares, then the 20 checks in their
// fixed order; and CO-001, whether the key pages stay eligible for AI
// search.
#include "core/text.h"
#include "core/url_split.h"
#include "crawl/robots/robots.h"
#include "site.h"

namespace zelto::checks::reading {

namespace {

const std::vector<std::string> SNIPPET_DIRECTIVES = {"nosnippet", "max-snippet:0", "noarchive",
                                                     "nocache"};
const std::vector<std::string> SEARCH_AGENTS = {"Googlebot", "Bingbot", "OAI-SearchBot",
                                                "PerplexityBot", "Claude-SearchBot"};

std::string robots_address(const std::string& start) {
  const UrlSplit p = url_split(start);
  return p.scheme + (p.scheme.empty() ? "" : ":") + "//" + p.netloc + "/robots.txt";
}

}  // namespace

// The page's stored robots meta and its X-Robots-Tag values, lower-cased.
std::string directive_text(Crawl& c, const std::string& u) {
  std::string t;
  if (const Response* r = c.response(u)) t = r->robots;
  for (const auto& v : c.x_robots(u)) t += " " + v;
  return lower(t);
}

void co_001(Frame& f) {
  Final o;
  for (const auto& u : f.keys) {
    std::string compact;
    for (char ch : directive_text(f.c, u))
      if (ch != ' ') compact += ch;
    std::vector<std::string> problems;
    for (const auto& d : SNIPPET_DIRECTIVES) {
      if (compact.find(d) == std::string::npos) continue;
      auto note = BING_ONLY.find(d);
      problems.push_back(d + (note == BING_ONLY.end() ? "" : note->second));
    }
    for (const auto& a : SEARCH_AGENTS)
      if (f.c.disallowed(u, a)) problems.push_back("disallowed for " + a);
    if (problems.empty()) continue;
    std::string ev = "key page (one of the 5 most linked indexable pages): ";
    for (std::size_t k = 0; k < problems.size(); ++k) ev += (k ? ", " : "") + problems[k];
    o.findings.push_back({u, ev, std::nullopt});
  }
  o.judged = static_cast<std::int64_t>(f.keys.size());
  o.needs =
      "robots meta, X-Robots-Tag and robots.txt of the 5 most linked indexable pages, for "
      "Googlebot, Bingbot, OAI-SearchBot, PerplexityBot and Claude-SearchBot (the Search Console "
      "AI control is not visible to a crawl)";
  f.out["CO-001"] = std::move(o);
}

std::map<std::string, Final> site(Crawl& c, reader::Reader*, const std::string&,
                                  const std::set<std::string>& keys, const FactsView& V) {
  Frame f{c, V};
  f.start = normalize(c.start());
  if (f.start.empty()) f.start = c.start();
  f.d = read_decisions(c);
  f.today = crawl_date(c);
  f.robots = robots_address(c.start());
  f.keys.assign(keys.begin(), keys.end());
  f.cycle = f.d.problem.empty() ? review_cycle(f.d.map) : 365;
  co_001(f);
  dated_decisions(f);
  co_025(f);
  te_044(f);
  te_046(f);
  in_117(f);
  te_048(f);
  auto it = c.settings().find("robots_txt");
  const robots::Robots live = robots::Robots::from_setting(
      it == c.settings().end() ? std::optional<std::string_view>("")
                               : std::optional<std::string_view>(it->second));
  f.live = &live;
  ai_policies(f);
  li_018_co_040(f);
  in_086(f);
  in_113(f);
  te_002(f);
  te_003(f);
  te_007(f);
  te_018(f);
  te_030(f);
  co_031(f);
  return std::move(f.out);
}

}  // namespace zelto::checks::reading
