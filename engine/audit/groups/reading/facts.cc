// The page collector: what the later questions and site-wide rules need of
// each page, gathered without keeping any document.
#include <algorithm>

#include "core/text.h"
#include "crawl/templates/templates.h"
#include "pick.h"
#include "reading.h"

namespace zelto::checks::reading {

namespace {

constexpr std::size_t kHreflangCodes = 40;
constexpr std::size_t kScriptChars = 200'000;
constexpr std::size_t kEvidence = 240;

// The first n characters (code points) of s.
std::string first(const std::string& s, std::size_t n) {
  if (s.size() <= n) return s;
  std::u32string u = to_u32(s);
  return u.size() <= n ? s : from_u32(std::u32string_view(u).substr(0, n));
}

void offer(std::vector<Candidate>& heap, Candidate entry) {
  auto cmp = std::greater<Candidate>();
  if (heap.size() < CANDIDATES) {
    heap.push_back(std::move(entry));
    std::push_heap(heap.begin(), heap.end(), cmp);
  } else if (entry > heap.front()) {
    std::pop_heap(heap.begin(), heap.end(), cmp);
    heap.back() = std::move(entry);
    std::push_heap(heap.begin(), heap.end(), cmp);
  }
}

// The page's main text, made once per page and kept while it is judged.
const std::string& main_text_of(Crawl& c, const Doc& d) {
  auto it = c.page_cache.find("reading.main_text");
  if (it == c.page_cache.end()) it = c.page_cache.emplace("reading.main_text", body_text(d)).first;
  return std::any_cast<const std::string&>(it->second);
}

bool would_keep(const std::vector<Candidate>& heap, std::int64_t inlinks, const std::string& u) {
  if (heap.size() < CANDIDATES) return true;
  const Candidate& low = heap.front();
  return inlinks != low.inlinks ? inlinks > low.inlinks : u > low.url;
}

}  // namespace

const std::pair<std::string, std::string>* PageFacts::hit(const std::string& key) const {
  for (const auto& [k, v] : hits)
    if (k == key) return &v;
  return nullptr;
}

std::pair<std::int64_t, std::string> rank_of(Crawl& c, const std::string& u) {
  return {-c.inlinks_of(u), u};
}

std::size_t State::index_of(const std::string& u) const {
  // order is the crawl's HTML pages as listed: a page's place is its rank.
  const std::size_t at = c->html().rank(u);
  return at == PageList::npos ? order.size() : at;
}

Picked p_quality(Crawl& c, const std::string&, const Doc& d) {
  return std::make_pair(std::string("one of the most linked pages"), clip(main_text_of(c, d)));
}

Picked p_audience(Crawl& c, const std::string&, const Doc& d) {
  return std::make_pair(std::string("one of the most linked pages"), clip(main_text_of(c, d)));
}

PageRecord facts(State& s, const std::string& u, const Doc& d) {
  Crawl& c = *s.c;
  const PageTexts texts(d);  // the page's texts made once for all its pickers
  const bool indexable = c.indexable().count(u) > 0;
  PageFacts rec;
  rec.family = templates::template_of_doc(u, d.raw()).first;
  if (!s.fam_seen.count(rec.family) && s.fam_seen.size() < FAMILIES && indexable) {
    s.fam_seen.insert(rec.family);
    s.fam_first[u] = rec.family;
  }
  auto main_text = [&]() -> const std::string& { return main_text_of(c, d); };
  const std::int64_t inlinks = c.inlinks_of(u);
  // Without a reader to ask, every AI question is not checkable whatever its
  // picker would pick: the pickers of the AI questions are then not run.
  const bool reader = !s.who.empty();
  for (const auto& spec : SPECS) {
    if (spec.picker.empty() || (spec.kind == "ai" && !reader)) continue;
    Picked hit;
    if (indexable && EVERY_PAGE.count(spec.picker) && !would_keep(s.best[spec.cid], inlinks, u)) {
      // An every-page picker picks every page: counted without making an
      // excerpt the heap would drop at once.
      ++s.found[spec.cid];
    } else if (indexable || spec.kind == "rule") {
      if (Picker fn = picker_of(spec.picker)) {
        try {
          hit = fn(c, u, d);
        } catch (const std::exception&) {
          hit.reset();
        }
      }
    }
    if (hit && spec.kind == "rule")
      rec.hits.push_back({spec.cid, {first(hit->first, kEvidence), ""}});
    if (spec.sample && spec.kind == "ai" && (s.keys.count(u) || s.fam_first.count(u)))
      s.samples[spec.cid][u] = {"", clip(main_text())};
    if (hit && spec.cid == "TE-016B") {
      s.versioned.push_back(u);
      continue;
    }
    if (hit && spec.kind == "ai") {
      ++s.found[spec.cid];
      // With no reader to ask, no excerpt is ever read: only the reason is kept.
      offer(
          s.best[spec.cid],
          Candidate{inlinks, u, s.who.empty() ? std::make_pair(hit->first, std::string()) : *hit});
    }
  }
  const std::set<std::string> kinds = types(d);
  for (const auto& t : kinds)
    if (FEATURES.count(t)) rec.features.push_back(t);  // a set: sorted already
  std::set<std::string> codes;
  Node root = d.root();
  if (root) {
    for (const auto& l : root.xpath("//link[@hreflang]")) {
      std::string code = lower(l.get("hreflang"));
      if (!code.empty()) codes.insert(code);
    }
  }
  for (const auto& code : codes) {
    if (rec.hreflang.size() == kHreflangCodes) break;
    rec.hreflang.push_back(code);
  }
  std::string script;
  if (root) {
    std::vector<std::string> parts = root.xpath_strings("//script/@src");
    for (const auto& t : root.xpath_strings("//script/text()")) parts.push_back(t);
    for (const auto& p : parts) {
      if (!script.empty()) script += ' ';
      script += p;
      if (script.size() > kScriptChars * 4) break;
    }
    script = first(script, kScriptChars);
  }
  if (auto m = VISUAL.search(script)) rec.hits.push_back({"IN-117", {m->group(), ""}});
  if (TAG_MANAGER.test(script)) rec.hits.push_back({"IN-117 tag manager", {"tag manager", ""}});
  if (PAYWALL.test(body_text(d, false)) ||
      (root && !root.xpath("//*[contains(@class,'paywall')]").empty()))
    rec.hits.push_back({"TE-046", {"paywall words", ""}});
  Node m = main_el(d);
  const bool own_main = has_main(d);
  std::set<std::string> targets;
  if (m) {
    for (const auto& a : m.xpath(".//a[@href]")) {
      const std::string href = strip(a.get("href"));
      if (href.empty() || href[0] == '#' || href.rfind("mailto:", 0) == 0) continue;
      if (!own_main && in_chrome(a)) continue;
      std::string t = normalize(href, u);
      if (!t.empty() && t != u) targets.insert(t);
    }
  }
  for (const auto& t : targets) {
    const std::size_t k = s.index_of(t);
    if (k < s.body_in.size()) ++s.body_in[k];
  }
  const std::size_t at = s.index_of(u);
  if (indexable && at < s.wc.size()) {
    bool h2 = false;
    std::uint8_t subheads = 0;
    if (m)
      for (const auto& h : m.xpath(".//h2 | .//h3 | .//h4 | .//h5 | .//dt")) {
        if (in_chrome(h) || (h.tag() == "dt" && !entry_term(h.raw()))) continue;
        if (h.tag() == "h2") {
          h2 = true;
          break;
        }
        if (subheads < kSections) ++subheads;
      }
    // Program text (a source listing, signatures) is no words of prose.
    const std::size_t prose = count_words(main_prose(d));
    s.wc[at] = WordFacts{static_cast<std::uint32_t>(prose),
                         h2,
                         is_article(d, kinds),
                         true,
                         mostly_program_text(prose, count_words(main_text())),
                         subheads};
  }
  std::erase_if(rec.hits, [](const auto& h) {
    auto k = KIND.find(h.first);
    return k != KIND.end() && k->second != "rule";
  });
  if (rec.hits.empty() && rec.hreflang.empty()) {
    std::string key = rec.family;
    for (const auto& f : rec.features) key += "\x1f" + f;
    auto& shared = s.plain[key];
    if (!shared) shared = std::make_shared<const PageFacts>(std::move(rec));
    return shared;
  }
  return std::make_shared<const PageFacts>(std::move(rec));
}

}  // namespace zelto::checks::reading
