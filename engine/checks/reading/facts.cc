// The page collector: what the later questions and site-wide rules need of
// each page, gathered without keeping any document.
#include <algorithm>

#include "checks/reading/reading.h"
#include "core/text.h"
#include "zelto_templates.h"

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

}  // namespace

PageRecord facts(State& s, const std::string& u, const Doc& d) {
  Crawl& c = *s.c;
  const bool indexable = c.indexable().count(u) > 0;
  PageRecord rec;
  rec.family = templates::template_of_doc(u, d.raw()).first;
  if (!s.fam_seen.count(rec.family) && s.fam_seen.size() < FAMILIES && indexable) {
    s.fam_seen.insert(rec.family);
    s.fam_first[u] = rec.family;
  }
  std::optional<std::string> text;  // body_text(d), made once when wanted
  auto main_text = [&]() -> const std::string& {
    if (!text) text = body_text(d);
    return *text;
  };
  for (const auto& spec : SPECS) {
    if (spec.picker.empty()) continue;
    Picked hit;
    if (indexable || spec.kind == "rule") {
      if (Picker fn = picker_of(spec.picker)) {
        try {
          hit = fn(c, u, d);
        } catch (const std::exception&) {
          hit.reset();
        }
      }
    }
    if (hit && spec.kind == "rule") rec.hits[spec.cid] = {first(hit->first, kEvidence), ""};
    if (spec.sample && spec.kind == "ai" && (s.keys.count(u) || s.fam_first.count(u)))
      s.samples[spec.cid][u] = {"", clip(main_text())};
    if (hit && spec.cid == "TE-016B") {
      s.versioned.push_back(u);
      continue;
    }
    if (hit && spec.kind == "ai") {
      ++s.found[spec.cid];
      offer(s.best[spec.cid], Candidate{c.inlinks_of(u), u, *hit});
    }
  }
  for (const auto& t : types(d))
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
  if (auto m = VISUAL.search(script)) rec.hits["IN-117"] = {m->group(), ""};
  if (TAG_MANAGER.test(script)) rec.hits["IN-117 tag manager"] = {"tag manager", ""};
  if (PAYWALL.test(body_text(d, false)) ||
      (root && !root.xpath("//*[contains(@class,'paywall')]").empty()))
    rec.hits["TE-046"] = {"paywall words", ""};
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
  for (const auto& t : targets) ++s.body_in[t];
  if (indexable) {
    bool h2 = false;
    if (m)
      for (const auto& h : m.xpath(".//h2"))
        if (!in_chrome(h)) {
          h2 = true;
          break;
        }
    s.wc[u] = WordFacts{count_words(main_text()), h2, is_article(d)};
  }
  for (auto it = rec.hits.begin(); it != rec.hits.end();) {
    auto k = KIND.find(it->first);
    if (k != KIND.end() && k->second != "rule")
      it = rec.hits.erase(it);
    else
      ++it;
  }
  return rec;
}

}  // namespace zelto::checks::reading
