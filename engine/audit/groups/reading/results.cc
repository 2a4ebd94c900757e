// The shared evaluation: rule checks from the page records, each AI check's
// chosen pages put to the reader, the answers turned into findings with
// their basis, the long-pages and main-text-links rules, the site checks.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>
#include <string_view>

#include "audit/groups/hreflang/hreflang.h"
#include "core/numbers.h"
#include "core/url_split.h"
#include "folders/check_library/check_library.h"
#include "pick.h"
#include "reading.h"
#include "site.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::checks::reading {

namespace {

std::string system_text() {
  return "You review web pages for a website owner. " + ASK;
}
// Not checkable until their page rules are built.
const std::string NO_PICKER = "a page rule of the reading checks (not available yet)";
const std::string LISTINGS_NOTE =
    "; a page whose main text is mostly program text (a source listing) is not judged, and one "
    "under " +
    std::to_string(THIN_PAGE_WORDS) + " words is not long";

std::string plural(std::size_t n, const std::string& word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The page's part of the key handed to the reader. An empty path becomes "/", so a site root
// written with or without its slash gives the same key.
std::string path_key(const std::string& url) {
  std::string p = url_split(url).path;
  return p.empty() ? "/" : p;
}

std::string prompt_of(const Spec& spec, const std::string& date, const std::string& why,
                      const std::string& url, const std::string& excerpt) {
  return "Question: " + spec.q + "\nCrawl date: " + date + ".\nWhy this page was picked: " + why +
         ".\nPage: " + url + "\nExcerpt (up to " + format_thousands(EXCERPT) +
         " characters of the page; a part cut short ends with ' ...'):\n" + excerpt;
}

// The reader's answers for one check. Each tuple holds the URL, the answer, the excerpt it was
// given on and the general reason for picking the page. candidates counts the rule's picks alone,
// without the sampled pages, because ai_outcome words its "chosen" part from it.
struct Asked {
  std::vector<std::tuple<std::string, Json, std::string, std::string>> answered;
  std::size_t unanswered = 0;
  std::size_t candidates = 0;
};

// Turns one check's answers into its outcome. Pages the rule found but did not keep count as not
// checkable beside the unanswered ones: with 120 found, 40 kept and 3 unanswered, not_checkable is
// 3 + 80 = 83.
Final ai_outcome(const State& s, const Spec& spec, const Asked& a) {
  Final f;
  for (const auto& [url, answer, excerpt, reason] : a.answered) {
    // Both are needed: an answer that applies but names no problem still counts as judged and
    // yields no finding.
    if (said(answer, "applies") && said(answer, "problem")) {
      std::string why;
      if (answer.contains("why") && answer["why"].is_string())
        why = answer["why"].get<std::string>();
      f.findings.push_back({url, library::ai_sentence(why, quoted(answer, excerpt)), std::nullopt});
    }
  }
  f.judged = static_cast<std::int64_t>(a.answered.size());
  auto found = s.found.count(spec.cid) ? s.found.at(spec.cid) : 0;
  auto kept = s.best.count(spec.cid) ? s.best.at(spec.cid).size() : 0;
  // kept is unsigned, so the subtraction is made only when found is larger; otherwise it would
  // wrap to a huge number.
  f.not_checkable = static_cast<std::int64_t>(a.unanswered) +
                    (found > kept ? static_cast<std::int64_t>(found - kept) : 0);
  // A list rather than a map, so the reasons come out in the order their first page was read: rule
  // picks before samples, as in "8 picked by the rule, 2 a key page".
  std::vector<std::pair<std::string, std::size_t>> reasons;
  for (const auto& [url, answer, excerpt, why_picked] : a.answered) {
    const std::string& reason = why_picked;  // a name lambdas may capture under every compiler
    auto it =
        std::find_if(reasons.begin(), reasons.end(), [&](auto& r) { return r.first == reason; });
    if (it == reasons.end())
      reasons.emplace_back(reason, 1);
    else
      ++it->second;
  }
  std::string counts;
  for (const auto& [reason, n] : reasons)
    counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " " + reason;
  if (counts.empty()) counts = "none";
  std::string chosen;
  if (EVERY_PAGE.count(spec.picker))
    chosen = "the most linked indexable pages";
  else if (found > CANDIDATES)
    chosen = std::to_string(std::min(CANDIDATES, a.candidates)) + " of the " +
             format_thousands(static_cast<std::int64_t>(found)) +
             " pages the rule picked (the most linked first)";
  else
    chosen = "the " + plural(a.candidates, "page") + " the rule picked";
  f.needs = "the AI reader (" + s.who + "), read " + plural(a.answered.size(), "page") + " (" +
            counts + "; chosen: " + chosen;
  if (spec.sample)
    f.needs +=
        "; key pages are the 5 most linked indexable pages, plus one page of each of the "
        "first 10 page families";
  f.needs += ")";
  if (a.unanswered > 0)
    f.needs += ", " + std::to_string(a.unanswered) + " not answered by the reader";
  f.needs += "; each from an excerpt of up to " + format_thousands(EXCERPT) + " characters" +
             unread(spec.cid);
  return f;
}

// Reads the verdicts already held in s.V. s.order and s.V run in parallel: position k is the same
// page in both. A page without a record gives no finding, and the pages beyond s.collected count
// as not checkable.
Final rule_outcome(const State& s, const Spec& spec) {
  Final f;
  for (std::size_t k = 0; k < s.order.size(); ++k) {
    if (!s.V[k]) continue;
    if (auto h = s.V[k]->hit(spec.cid)) f.findings.push_back({*s.order[k], h->first, std::nullopt});
  }
  f.judged = static_cast<std::int64_t>(s.collected);
  f.not_checkable = static_cast<std::int64_t>(s.order.size()) - f.judged;
  f.needs = "a rule on every page (no AI)" + unread(spec.cid);
  return f;
}

// What a long page lacks: section headings at all, or enough of them
// below H2 to stand for sections.
std::string lacking(const WordFacts& w) {
  // Fits only pages that long_pages lets through, with no H2 and fewer than kSections lower
  // headings. The second text speaks of a single heading, so it holds only while kSections is at
  // most 2; a higher limit needs other words here.
  return w.subheads == 0 ? "no subheadings (H2 to H5)" : "no H2 and a single H3 to H5 heading";
}

// The long-pages rule: a page of prose longer than the site's median page
// of prose, and not set in sections: no H2, and fewer than kSections H3 to
// H5 headings (a manual sectioned with h3 and h4 is sectioned). A source
// listing has no prose to measure, so it neither sets the median nor is
// judged; a thin page is never long.
Final long_pages(State& s) {
  auto prose = [](const WordFacts& w) { return w.present && !w.listing; };
  std::vector<std::size_t> counts;
  for (const auto& w : s.wc)
    if (prose(w)) counts.push_back(w.words);
  std::sort(counts.begin(), counts.end());
  // The upper middle value for an even number of pages: 300, 500, 900 and 1,200 words give index
  // 2, so 900. Without any prose pages it is 0, which avoids reading an empty list.
  const std::size_t median = counts.empty() ? 0 : counts[counts.size() / 2];
  Final f;
  for (std::size_t k = 0; k < s.wc.size(); ++k) {
    const WordFacts& w = s.wc[k];
    // Strictly above the median, so a site with one page of prose, which is its own median, gets
    // no finding.
    if (!prose(w) || w.words <= median || w.words < THIN_PAGE_WORDS) continue;
    if (w.has_h2 || w.subheads >= kSections) continue;
    f.findings.push_back({*s.order[k],
                          format_thousands(static_cast<std::int64_t>(w.words)) +
                              " words, above the site's median of " +
                              format_thousands(static_cast<std::int64_t>(median)) + ", and " +
                              lacking(w),
                          std::nullopt});
  }
  f.judged = static_cast<std::int64_t>(counts.size());
  f.not_checkable = static_cast<std::int64_t>(s.c->indexable().size()) - f.judged;
  f.needs = "word counts of the indexable pages (median " +
            format_thousands(static_cast<std::int64_t>(median)) + ")" + LISTINGS_NOTE;
  return f;
}

// Reports articles that no other page links to from its main text. That is a claim about absence,
// so it needs the links of the whole site: a sample, a crawl without links or links not read end
// the check early, with the indexable pages counted as not checkable.
Final main_text_links(State& s) {
  Crawl& c = *s.c;
  std::vector<std::size_t> articles;
  for (std::size_t k = 0; k < s.wc.size(); ++k)
    if (s.wc[k].present && s.wc[k].article) articles.push_back(k);
  if (!c.has_links() || c.sample()) {
    return Final{{}, 0, static_cast<std::int64_t>(c.indexable().size()), "a full crawl"};
  }
  if (auto why = unread_links(c))
    return Final{{}, 0, static_cast<std::int64_t>(c.indexable().size()), *why};
  // A page not read may link from its main text to any page it linked to
  // when a crawl last read it: those get no verdict. Every other finding
  // stands on its own page.
  std::set<std::string_view> late;
  // The set holds views, not copies, so the link texts must stay in place until the loop over the
  // articles ends.
  for (const history::Link& l : c.last_links().links) late.insert(l.dst);
  const std::string start = normalize(c.start());
  Final f;
  f.named = true;
  for (std::size_t k : articles) {
    const std::string& u = *s.order[k];
    if (u == start) continue;
    if (s.body_in[k] > 0) continue;
    // Tested after body_in, so an article with a main-text link found in this crawl passes even if
    // an unread page used to link to it.
    if (late.count(u)) {
      f.unread.push_back({u, Unread::EVIDENCE});
      continue;
    }
    f.findings.push_back({u,
                          std::string("no other page links to it from its main text") +
                              (c.inlinks_of(u) != 0 ? " (only from navigation, header or footer)"
                                                    : " (no page links to it at all)"),
                          std::nullopt});
  }
  // With 50 articles of which 4 are unread, 46 are judged. Pages that are no articles are in
  // neither number.
  f.not_checkable = static_cast<std::int64_t>(f.unread.size());
  f.judged = static_cast<std::int64_t>(articles.size()) - f.not_checkable;
  f.needs =
      "links in the main content of every page, for the indexable articles ('click here' "
      "anchors: LI checks)";
  return f;
}

// At least 1, so that a check that could not run still shows as not checkable on a site without
// indexable pages.
std::int64_t indexable_or_one(Crawl& c) {
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(c.indexable().size()));
}

// Writes the outcomes into out by id. Later steps replace what is already there, so the site
// checks, run last, win over an entry made in the loop. An exception leaves the rest undone, and
// results() then drops the partial map.
void compute(State& s, std::map<std::string, Final>& out) {
  Crawl& c = *s.c;
  const std::string date = crawl_date(c);
  version_candidates(s);
  for (const auto& spec : SPECS) {
    if (spec.picker.empty()) continue;
    if (spec.kind == "rule") {
      // Three ways on: the hreflang group's own verdict if it gives one, else not checkable when
      // response headers were not kept, else the ordinary page rule below.
      if (spec.cid == "TE-020") {
        if (auto o = hreflang::accept_language(c)) {
          out[spec.cid] = *o;
          continue;
        }
        if (!c.has_headers()) {
          out[spec.cid] = Final{{},
                                0,
                                static_cast<std::int64_t>(s.collected),
                                "response headers (not kept for this crawl)"};
          continue;
        }
      }
      if (!picker_of(spec.picker)) {
        out[spec.cid] =
            Final{{}, 0, static_cast<std::int64_t>(s.order.size()), NO_PICKER + unread(spec.cid)};
        continue;
      }
      out[spec.cid] = rule_outcome(s, spec);
      continue;
    }
    // Tested again for each check, so once the reader has stalled, the AI checks that follow are
    // not put to it. s.rd must be set even when who is empty, because why_not() supplies the
    // sentence.
    if (s.who.empty() || !s.rd->stalled.empty()) {
      out[spec.cid] = Final{{}, 0, indexable_or_one(c), s.rd->why_not() + unread(spec.cid)};
      continue;
    }
    if (spec.cid == "CO-018") {
      auto [ok, why] = c.source_status("gsc");
      if (!ok) {
        out[spec.cid] = Final{{}, 0, indexable_or_one(c), why + ", for each page's top queries"};
        continue;
      }
    }
    if (!picker_of(spec.picker)) {
      out[spec.cid] = Final{{}, 0, indexable_or_one(c), NO_PICKER + unread(spec.cid)};
      continue;
    }
    std::vector<Candidate> cands = s.best[spec.cid];
    std::sort(cands.begin(), cands.end(), [&](const Candidate& a, const Candidate& b) {
      return rank_of(c, a.url) < rank_of(c, b.url);
    });
    const std::string reason =
        EVERY_PAGE.count(spec.picker) ? "one of the most linked pages" : "picked by the rule";
    std::vector<std::tuple<std::string, std::pair<std::string, std::string>, std::string>> chosen;
    // Keeps a page from being asked about twice. Rule picks go in first, so a page that is also a
    // sample keeps its rule excerpt and reason.
    std::set<std::string> taken;
    for (const auto& cand : cands) {
      chosen.emplace_back(cand.url, cand.hit, reason);
      taken.insert(cand.url);
    }
    if (s.samples.count(spec.cid)) {
      std::vector<std::string> sampled;
      for (const auto& [u, hit] : s.samples[spec.cid]) sampled.push_back(u);
      std::sort(sampled.begin(), sampled.end(), [&](const std::string& a, const std::string& b) {
        return rank_of(c, a) < rank_of(c, b);
      });
      for (const auto& u : sampled)
        if (taken.insert(u).second)
          chosen.emplace_back(u, s.samples[spec.cid][u],
                              s.keys.count(u) ? "a key page" : "one page of its page family");
    }
    Asked asked;
    asked.candidates = cands.size();
    if (!chosen.empty()) {
      std::cout << "AI review: " << spec.cid << ", " << chosen.size() << " HTML page"
                << (chosen.size() == 1 ? "" : "s") << " to read\n"
                << std::flush;
    }
    // hit holds the rule's words for this page and its excerpt. The prompt uses those words when
    // there are any, while the stored why stays general so that ai_outcome can count pages by it.
    for (const auto& [u, hit, why] : chosen) {
      const std::string& excerpt = hit.second;
      auto answer =
          s.rd->ask(reader::key_of({spec.cid, path_key(u)}), system_text(),
                    prompt_of(spec, date, hit.first.empty() ? why : hit.first, u, excerpt), SCHEMA);
      // A reply that is no JSON object has no fields to judge, so it counts as unanswered, like no
      // reply at all.
      if (answer && answer->is_object())
        asked.answered.emplace_back(u, *answer, excerpt, why);
      else
        ++asked.unanswered;
    }
    out[spec.cid] = ai_outcome(s, spec, asked);
  }
  out["CO-026"] = long_pages(s);
  out["TE-012B"] = main_text_links(s);
  const FactsView V{s.order, s.V};
  for (auto& [id, o] : site(c, s.rd.get(), s.who, s.keys, V)) out[id] = std::move(o);
}

}  // namespace

// Does the shared evaluation once. compute fills a local map that moves into the memo only when
// complete, so a failure leaves no half-made results; the kept exception is thrown again on each
// later call.
std::map<std::string, Final>& results(State& s) {
  if (s.made) return s.memo;
  if (s.failed) std::rethrow_exception(s.failed);
  std::map<std::string, Final> out;
  try {
    compute(s, out);
  } catch (...) {
    s.failed = std::current_exception();  // kept: the work is never done twice
    throw;
  }
  s.memo = std::move(out);
  s.made = true;
  return s.memo;
}

// Gives out one check's outcome and removes it from the memo. Asking twice for the same id
// therefore runs the whole evaluation again, for all checks, and makes the other ids available
// anew.
Outcome outcome_of(State& s, const std::string& id) {
  // Read before the call: true only if an earlier ask has already failed, which lets the catch
  // below tell the first failure from later ones.
  const bool raised = static_cast<bool>(s.failed);
  try {
    if (s.made && s.taken.count(id)) {
      // Handed over already: the shared work is done again for this ask.
      s.memo.clear();
      s.taken.clear();
      s.made = false;
    }
    auto& memo = results(s);
    auto it = memo.find(id);
    if (it == memo.end()) return memo.at(id);  // no such id: out_of_range, as before
    // Handed over, not copied: the findings are held once.
    Final f = std::move(it->second);
    memo.erase(it);
    s.taken.insert(id);
    return f;
  } catch (const std::exception& e) {
    if (!raised) throw;  // the first id reports the failure
    // Every later id: not checkable, with the same words the driver's
    // guard gives a failed check, and no second report.
    return Final{
        {},
        0,
        1,
        "the reading checks' shared work (this check failed: " + std::string(e.what()) + ")"};
  }
}

}  // namespace zelto::checks::reading
