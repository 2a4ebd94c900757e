// The site's cited pages: TE-009 (the passage of each fetched cited page
// closest to the answers citing it), TE-024 (words most of those answers
// use that the page never does) and TE-053 (cited addresses the site
// answers 404 or 410 for).
#include <algorithm>
#include <set>

#include "answer_engines.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks::answer_engines {

namespace {

constexpr std::size_t PARAGRAPH_WORDS = 8;
constexpr std::size_t QUOTE_CHARS = 140;
constexpr std::size_t CANDIDATES = 40;
constexpr std::size_t GAPS = 6;

std::set<std::string> split_set(std::string_view text) {
  std::vector<std::string> v = split_whitespace(text);
  return {v.begin(), v.end()};
}

const std::set<std::string>& STOP() {
  static const std::set<std::string> s = split_set(
      "a an the of to in for on and or is are be with by at as from it this that you your can "
      "will their there they which what how also more most such");
  return s;
}

const std::set<std::string>& COMMON() {
  static const std::set<std::string> s = split_set(
      "about after again against along also although always another answer answers anyone around "
      "because been before being below best better between both cause causes check choose come "
      "comes could does doing done during each easy either else enough even every example find "
      "first following found from further give gives good great have help helps here however "
      "include includes including into just keep know like likely little look made make makes "
      "many may might more much must need needs never next often only other others over part "
      "people place please possible provide provides quite rather really replace right same says "
      "should show simple since some something sometimes source sources step steps explain "
      "explains list lists remove still sure take takes than that their them then there these "
      "they thing things think this those though through time times tips together type types "
      "under until upon used useful uses using usually very want well were what when where "
      "whether which while will with within without work works would year years your");
  return s;
}

// The paragraphs of 8 words or more of a stored page, in document order;
// none when the page cannot be parsed.
std::vector<std::string> paragraphs(Crawl& c, const std::string& u) {
  std::vector<std::string> out;
  try {
    auto d = c.doc(u);
    if (!d) return out;
    for (const Node& p : d->root().xpath("//p")) {
      std::string t = p.text_content();
      if (split_whitespace(t).size() >= PARAGRAPH_WORDS) out.push_back(strip(t));
    }
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

std::string status_text(Crawl& c, const std::string& u) {
  auto it = c.resp().find(u);
  if (it == c.resp().end() || !it->second.status) return "None";
  return std::to_string(*it->second.status);
}

}  // namespace

Final te009(Intake& in) {
  for (const auto& [key, row] : in.ans) {
    for (const auto& u : list_of(row, "citations")) {
      if (!in.mine(u)) continue;
      std::string k = normalize(clean(u));
      in.cited[k.empty() ? u : k].push_back(&row);
    }
  }
  std::vector<Finding> found;
  for (const auto& [u, rows] : in.cited) {
    if (!in.c.resp().count(u)) continue;
    auto body = in.c.raw(u);
    bool has_body = body && !body->empty();
    std::vector<std::string> paras = has_body ? paragraphs(in.c, u) : std::vector<std::string>();
    std::set<std::string> aw;
    for (const Json* a : rows) {
      for (auto& w : words_of(text_of(*a, "text"))) {
        if (!STOP().count(w)) aw.insert(std::move(w));
      }
    }
    const std::string* best = nullptr;
    std::size_t best_overlap = 0;
    for (const auto& p : paras) {
      std::size_t overlap = 0;
      for (const auto& w : words_of(p)) overlap += aw.count(w);
      if (!best || overlap > best_overlap) {
        best = &p;
        best_overlap = overlap;
      }
    }
    std::string e =
        "cited in " + std::to_string(rows.size()) + " answer" + (rows.size() >= 2 ? "s" : "");
    if (best && best_overlap >= 1) {
      e += "; the passage closest to them: \"" + first_code_points(*best, QUOTE_CHARS) + "\"";
    } else if (has_body && !paras.empty()) {
      e += ", no paragraph of the page matches them";
    } else if (has_body) {
      e += "; the page has no paragraph of 8 words or more to compare";
    } else {
      e += "; the page has no paragraph of 8 words or more to compare (no body: it answers " +
           status_text(in.c, u) + ")";
    }
    in.c.drop(u);
    found.push_back({u, e});
  }
  return Final{found, static_cast<std::int64_t>(in.cited.size()), 0, in.needs};
}

Final te024(Intake& in) {
  std::vector<Finding> found;
  const std::string brand = lower(in.brand);
  for (const auto& [u, rows] : in.cited) {
    auto body = in.c.raw(u);
    if (!body || body->empty()) continue;
    std::set<std::string> page_words;
    try {
      auto d = in.c.doc(u);
      if (!d) {
        in.c.drop(u);
        continue;
      }
      for (auto& w : words_of(body_text(*d))) page_words.insert(std::move(w));
    } catch (const std::exception&) {
      in.c.drop(u);
      continue;
    }
    in.c.drop(u);
    std::vector<std::pair<std::string, std::size_t>> freq;  // in order first counted
    std::map<std::string, std::size_t> at;
    for (const Json* a : rows) {
      for (auto& w : words_of(text_of(*a, "text"))) {
        if (STOP().count(w)) continue;
        auto [it, fresh] = at.emplace(w, freq.size());
        if (fresh) freq.emplace_back(w, 0);
        ++freq[it->second].second;
      }
    }
    std::size_t m = std::max<std::size_t>(1, rows.size() / 2);
    std::stable_sort(freq.begin(), freq.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (freq.size() > CANDIDATES) freq.resize(CANDIDATES);
    std::vector<std::string> gaps;
    for (const auto& [w, count] : freq) {
      if (gaps.size() == GAPS) break;
      if (page_words.count(w) || COMMON().count(w) || w == brand ||
          in.host.find(w) != std::string::npos || count < m) {
        continue;
      }
      gaps.push_back(w);
    }
    if (gaps.empty()) continue;
    std::string e = "the answers that cite it also cover ";
    for (std::size_t i = 0; i < gaps.size(); ++i) e += (i ? ", " : "") + gaps[i];
    found.push_back({u, e + ", which this page never mentions"});
  }
  return Final{found, static_cast<std::int64_t>(in.cited.size()), 0, in.needs};
}

Final te053(Intake& in) {
  std::vector<Probe> probes = in.c.probes();
  std::vector<std::pair<std::string, std::optional<std::int64_t>>> asked;  // probe key, status
  for (const auto& p : probes) {
    if (p.purpose == "ai cited url") asked.emplace_back(normalize(clean(p.url)), p.status);
  }
  std::vector<Finding> found;
  for (const auto& [u, rows] : in.cited) {
    std::int64_t st = 0;  // 0: no status found
    if (auto it = in.c.resp().find(u); it != in.c.resp().end()) st = it->second.status.value_or(0);
    if (st == 0) {
      for (const auto& [key, status] : asked) {
        if (key == u) {
          st = status.value_or(0);
          break;
        }
      }
    }
    if (st == 404 || st == 410) {
      found.push_back({u, "AI answers cite this address, which answers " + std::to_string(st) +
                              ": redirect it if a page fits, else leave the 404"});
    }
  }
  return Final{found, static_cast<std::int64_t>(in.cited.size()), 0, in.needs};
}

}  // namespace zelto::checks::answer_engines
