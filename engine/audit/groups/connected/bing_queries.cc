// Bing's AI topics and grounding queries: topics the site has no citation
// in, grounding queries cited on a page other than the one whose title
// matches them best, the citation share of the leading queries, and Bing's
// citation total beside the search appearances of TE-031.
#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "bing.h"
#include "core/name_hash.h"
#include "core/numbers.h"
#include "core/text.h"

namespace zelto::checks::connected {

namespace {

constexpr std::size_t SHARES_SHOWN = 6;

Final topics(const Frame& f, const Bing& b) {
  if (b.topics.empty()) return missing("topics");
  std::map<std::string, std::optional<double>> counts;
  for (const auto& [topic, row] : b.topics) counts[topic] = num(row, {"citations"});
  Final out{{},
            0,
            0,
            "Bing AI Performance topics with the site's own citations (approximate, Bing says)"};
  for (const auto& [topic, n] : counts) {
    if (!n) {
      ++out.not_checkable;
      continue;
    }
    ++out.judged;
    if (*n == 0) {
      out.findings.push_back(
          {f.home, "topic \"" + topic + "\": 0 citations of the site in Bing's topic export"});
    }
  }
  return out;
}

NameSet words_of(const std::string& text) {
  std::vector<std::string> words = split_whitespace(lower(text));
  return {words.begin(), words.end()};
}

// The indexable pages by the words of their titles: for each word, the
// pages (in URL order) whose title holds it, so a query meets only the
// pages it shares a word with.
struct Titles {
  std::vector<std::string> pages;  // ascending URL
  NameMap<std::vector<std::size_t>> with_word;

  explicit Titles(Crawl& c) {
    pages.assign(c.indexable().begin(), c.indexable().end());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      for (const std::string& w : words_of(c.page_texts(pages[i]).title)) {
        with_word[w].push_back(i);
      }
    }
  }

  // The page whose title shares the most words with ws (the first in URL
  // order among equals) and how many; none when no title shares one.
  std::optional<std::pair<std::size_t, std::size_t>> best(const NameSet& ws) const {
    if (shared.size() != pages.size()) shared.assign(pages.size(), 0);
    std::vector<std::size_t> touched;
    for (const std::string& w : ws) {
      auto it = with_word.find(w);
      if (it == with_word.end()) continue;
      for (std::size_t page : it->second) {
        if (shared[page]++ == 0) touched.push_back(page);
      }
    }
    std::optional<std::pair<std::size_t, std::size_t>> top;
    for (std::size_t page : touched) {
      std::size_t n = shared[page];
      if (!top || n > top->second || (n == top->second && page < top->first)) top = {{page, n}};
      shared[page] = 0;
    }
    return top;
  }

 private:
  // Words shared with the query being matched, by page; all 0 between
  // queries.
  mutable std::vector<std::uint32_t> shared;
};

std::string cell(const Json& row, const char* column) {
  return row.is_object() && row.contains(column) && row[column].is_string()
             ? row[column].get<std::string>()
             : "";
}

Final mismatched(Frame& f, const Rows& sorted) {
  const Titles titles(f.c);
  Final out{{}, 0, 0, "Bing AI Performance grounding queries with the cited page"};
  // A finding stands on the cited page and on the page whose title the
  // query matches best; a cited page the crawl did not read (its fetch
  // failed, it answered an error) has no title of its own to weigh.
  out.named = true;
  const NameMap<std::string> failed = f.c.failed_urls();
  for (const auto& [query, row] : sorted) {
    std::string page = cell(row, "page");
    if (page.empty()) page = cell(row, "url");
    std::string cited = page.empty() ? "" : normalize(page);
    if (cited.empty()) continue;
    const auto answer = f.c.resp().find(cited);
    if (failed.count(cited) ||
        (answer != f.c.resp().end() && answer->second.status.value_or(0) >= 400))
      continue;
    ++out.judged;
    const auto ws = words_of(query);
    auto top = titles.best(ws);
    if (!top) continue;
    const double needed = std::max(2.0, 0.6 * static_cast<double>(ws.size()));
    const std::string& best = titles.pages[top->first];
    if (best != cited && static_cast<double>(top->second) >= needed) {
      out.findings.push_back({cited, "Bing cites this page for \"" + query + "\", which " + best +
                                         " targets by its title"});
      out.groups.push_back({cited, best});
    }
  }
  out.not_checkable = static_cast<std::int64_t>(sorted.size()) - out.judged;
  return out;
}

std::string general(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

Final shares(const Frame& f, const Rows& sorted) {
  struct Item {
    std::string query;
    double share, citations;
  };
  std::vector<Item> items;
  for (const auto& [query, row] : sorted) {
    if (auto share = num(row, {"citation share"})) {
      items.push_back({query, *share, num(row, {"citations"}).value_or(0)});
    }
  }
  const std::string basis = "Bing AI Performance grounding queries";
  if (items.empty()) return Final{{}, 0, 1, basis + " (no Citation share column in the export)"};
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.citations > b.citations; });
  std::string listed;
  for (std::size_t i = 0; i < items.size() && i < SHARES_SHOWN; ++i) {
    listed += (i ? ", \"" : "\"") + items[i].query + "\" " + general(items[i].share) + "%";
  }
  return Final{
      {{f.home, "Bing citation share by grounding query (observational, Bing says): " + listed}},
      1,
      0,
      basis};
}

void add_to_appearances(Frame& f, const Bing& b) {
  const Outcome* o = find(f.R, "TE-031");
  const Final* te = o ? std::get_if<Final>(o) : nullptr;
  if (b.days_rows.empty() || !te || te->findings.empty()) return;
  double total = 0;
  for (const auto& [day, n] : b.days) total += n;
  Final amended = *te;
  amended.findings = {{f.home, te->findings.front().evidence + "; Bing AI citations " +
                                   format_thousands(round_to_int(total)) + " over " +
                                   std::to_string(b.days.size()) + " days"}};
  store(f.R, "TE-031", amended);
}

}  // namespace

void queries_and_topics(Frame& f, const Bing& b) {
  store(f.R, "CO-034", topics(f, b));
  if (b.queries.empty()) {
    store(f.R, "TE-006", missing("grounding queries"));
    store(f.R, "TE-017", missing("grounding queries"));
  } else {
    Rows sorted = b.queries;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    store(f.R, "TE-006", mismatched(f, sorted));
    store(f.R, "TE-017", shares(f, sorted));
  }
  add_to_appearances(f, b);
}

}  // namespace zelto::checks::connected
