// The checks over stored pages and their extra data: what rendering lost
// on pages with JavaScript errors (IN-086), the X-Robots-Tag of files
// (IN-113), structured data per page family (TE-003), target markets
// against hreflang (TE-018) and the browser audits of the most linked
// pages (CO-031).
#include "browser/page_audit/page_audit.h"
#include "core/link_rel.h"
#include "core/text.h"
#include "site.h"

namespace zelto::checks::reading {

namespace {

const Regex FILE_TYPE(R"((application/pdf|image/))");
constexpr std::size_t kRulesShown = 5;
const std::set<std::string> FILES_NOINDEX = {"pdf", "all"};

// Whether the document has a canonical link as the crawl reads one: a rel
// of the one token canonical.
bool has_canonical(const Doc& d) {
  for (const Node& link : d.root().xpath("//link[@rel]")) {
    if (rel_is(link.get("rel"), "canonical")) return true;
  }
  return false;
}

}  // namespace

// The rules that the pinned axe-core (4.14.1) tags neither WCAG A nor AA:
// their tags hold "best-practice" or only a Level AAA criterion.
const std::vector<std::pair<std::string, std::string>> AXE_NOT_AA = {
    {"color-contrast-enhanced", "Level AAA"},
    {"region", "a best-practice rule, not WCAG"},
    {"landmark-unique", "a best-practice rule, not WCAG"},
    {"landmark-no-duplicate-banner", "a best-practice rule, not WCAG"},
    {"landmark-no-duplicate-contentinfo", "a best-practice rule, not WCAG"},
    {"landmark-no-duplicate-main", "a best-practice rule, not WCAG"},
    {"landmark-one-main", "a best-practice rule, not WCAG"},
    {"page-has-heading-one", "a best-practice rule, not WCAG"},
};

namespace {
bool not_aa(const std::string& rule) {
  for (const auto& [r, why] : AXE_NOT_AA)
    if (r == rule) return true;
  return false;
}
}  // namespace

std::vector<std::string> wcag_rules() {
  std::vector<std::string> out;
  for (const auto& r : audit::axe_rules_json())
    if (!not_aa(r.get<std::string>())) out.push_back(r.get<std::string>());
  return out;
}

void in_086(Frame& f) {
  Crawl& c = f.c;
  const auto& info = c.render_info();
  Final o;
  for (const auto& [u, r] : info) {
    if (r.state != "rendered" || r.console_errors == 0) continue;
    auto after = c.rendered_here(u);
    auto before = c.doc(u);
    if (!after || !before || !after->root() || !before->root()) continue;
    std::vector<std::string> lost;
    auto has = [](const Doc& d, std::string_view xp) {
      return !d.root().xpath(std::string(xp)).empty();
    };
    if (has(*before, TITLE) && !has(*after, TITLE)) lost.push_back("title");
    if (has_canonical(*before) && !has_canonical(*after)) lost.push_back("canonical");
    if (2 * word_count(body_text(*after)) < word_count(body_text(*before)))
      lost.push_back("most of the main text");
    if (lost.empty()) continue;
    std::string ev =
        std::to_string(r.console_errors) + " JavaScript errors, and the rendered page lost its ";
    for (std::size_t k = 0; k < lost.size(); ++k) ev += (k ? ", " : "") + lost[k];
    o.findings.push_back({u, ev, std::nullopt});
  }
  o.judged = static_cast<std::int64_t>(info.size());
  o.not_checkable =
      std::max<std::int64_t>(0, static_cast<std::int64_t>(c.html().size()) - o.judged);
  o.needs = "raw + rendered HTML and the console";
  if (!c.rendering_ran()) o.needs += " (" + c.rendering_off_words() + ")";
  f.out["IN-086"] = std::move(o);
}

void in_113(Frame& f) {
  Crawl& c = f.c;
  const std::string key = "files_noindex";
  std::vector<std::string> files;
  for (const auto& [u, r] : c.resp())
    if (r.status && *r.status == 200 && FILE_TYPE.match(r.ctype)) files.push_back(u);
  std::sort(files.begin(), files.end());
  if (!f.d.problem.empty()) return void(f.out["IN-113"] = bad_decision(f, key, ""));
  std::string want;
  if (f.d.has(key)) {
    const Json& v = f.d.at(key);
    if (!v.is_string() && !v.is_null())
      return void(f.out["IN-113"] = bad_decision(f, key, "the text \"pdf\" or \"all\""));
    if (v.is_string()) want = lower(v.get<std::string>());
  }
  if (!c.has_headers())
    return void(f.out["IN-113"] =
                    Final{{},
                          0,
                          std::max<std::int64_t>(1, static_cast<std::int64_t>(files.size())),
                          "the files' response headers (not kept for this crawl)"});
  Final o{{}, static_cast<std::int64_t>(files.size()), 0, "file responses and their headers"};
  for (const auto& u : files) {
    std::string header;
    for (const auto& v : c.x_robots(u)) header += (header.empty() ? "" : " ") + v;
    header = lower(header);
    if (c.internal(u) && c.disallowed(u) && !header.empty()) {
      o.findings.push_back(
          {u, "an X-Robots-Tag on a file robots.txt disallows: crawlers never see the header",
           std::nullopt});
      continue;
    }
    const std::string low = lower(u);
    const bool held = want == "all" || (want == "pdf" && low.size() >= 4 &&
                                        low.compare(low.size() - 4, 4, ".pdf") == 0);
    if (held && header.find("noindex") == std::string::npos)
      o.findings.push_back(
          {u, "should be noindex (decisions.json files_noindex), and has no X-Robots-Tag noindex",
           std::nullopt});
  }
  if (want.empty()) o.needs += " (which files should be noindex: decisions.json files_noindex)";
  f.out["IN-113"] = std::move(o);
}

void te_003(Frame& f) {
  std::map<std::string, std::vector<std::pair<std::string, const std::vector<std::string>*>>> fams;
  std::int64_t judged = 0;
  for (const auto& u : f.c.indexable()) {
    const PageFacts* p = f.V.find(u);
    if (!p) continue;
    ++judged;
    fams[p->family].emplace_back(u, &p->features);
  }
  Final o{{},
          judged,
          0,
          "structured data types per page family, for the types of Google's search gallery that "
          "every page of a family could carry (required properties: TE-004B; Google's Rich Results "
          "Test is not run)"};
  for (const auto& [family, members] : fams) {
    if (members.size() <= 2) continue;
    std::map<std::string, std::size_t> counts;
    for (const auto& [u, kinds] : members)
      for (const auto& t : *kinds) ++counts[t];
    for (const auto& [type, n] : counts) {
      if (PER_PAGE_TYPES.count(type)) continue;
      if (2 * n < members.size() || n >= members.size()) continue;
      std::vector<std::string> missing;
      for (const auto& [u, kinds] : members)
        if (std::find(kinds->begin(), kinds->end(), type) == kinds->end()) missing.push_back(u);
      o.findings.push_back({missing.front(),
                            "page group " + family + ": " + std::to_string(n) + " of " +
                                std::to_string(members.size()) + " HTML pages carry " + type +
                                " markup, this one and " + std::to_string(missing.size() - 1) +
                                " more do not",
                            std::nullopt});
      break;
    }
  }
  f.out["TE-003"] = std::move(o);
}

void te_018(Frame& f) {
  const std::string key = "markets";
  if (auto o = unread_decision(
          f, key,
          "the target markets, as hreflang codes (return links and targets: HR-032, "
          "HR-037)"))
    return void(f.out["TE-018"] = std::move(*o));
  const Json& v = f.d.at(key);
  if (!v.is_null() && !(v.is_array() && std::all_of(v.begin(), v.end(),
                                                    [](const Json& x) { return x.is_string(); })))
    return void(f.out["TE-018"] =
                    bad_decision(f, key, "a list of hreflang codes such as [\"en\", \"de-CH\"]"));
  std::set<std::string> codes;
  f.V.each([&](const std::string&, const PageFacts& p) {
    codes.insert(p.hreflang.begin(), p.hreflang.end());
  });
  for (const auto& [u, entries] : f.c.link_headers("alternate")) {
    if (!f.V.find(u)) continue;
    for (const auto& [target, params] : entries) {
      auto it = params.find("hreflang");
      if (it != params.end() && !it->second.empty()) codes.insert(lower(it->second));
    }
  }
  const std::size_t markets = v.is_array() ? v.size() : 0;
  if (markets < 2)
    return void(
        f.out["TE-018"] =
            Final{{},
                  0,
                  0,
                  "not applicable: one target market needs no hreflang (decisions.json markets)"});
  auto language = [](const std::string& code) { return code.substr(0, code.find('-')); };
  std::set<std::string> languages;
  for (const auto& code : codes) languages.insert(language(code));
  Final o{{},
          static_cast<std::int64_t>(markets),
          0,
          "hreflang in the HTML and the HTTP Link headers of every page + your target markets "
          "(decisions.json; sitemap hreflang is not kept by the crawl)"};
  for (const auto& m : v) {
    const std::string written = m.get<std::string>();
    const std::string low = lower(written);
    if (codes.count(low) || languages.count(language(low))) continue;
    o.findings.push_back({f.start,
                          "no page names " + written +
                              " in its hreflang (HTML or HTTP Link header): the market has no "
                              "localized page linked",
                          std::nullopt});
  }
  f.out["TE-018"] = std::move(o);
}

void co_031(Frame& f) {
  Crawl& c = f.c;
  if (c.audited().empty())
    return void(f.out["CO-031"] =
                    Final{{},
                          0,
                          std::max<std::int64_t>(1, static_cast<std::int64_t>(f.keys.size())),
                          "browser audits of the key pages (rendering with audits)"});
  std::vector<std::pair<std::int64_t, std::string>> pages;
  for (const auto& u : c.audited())
    if (c.html().count(u)) pages.emplace_back(-c.inlinks_of(u), u);
  std::sort(pages.begin(), pages.end());
  if (pages.size() > KEYS) pages.resize(KEYS);
  Final o;
  for (const auto& [rank, u] : pages) {
    const Json a = c.audit(u);
    std::vector<std::string> rules;
    if (a.is_object() && a.contains("axe") && a["axe"].is_object())
      for (const auto& [rule, details] : a["axe"].items())
        if (!not_aa(rule)) rules.push_back(rule);
    std::sort(rules.begin(), rules.end());
    if (rules.empty()) continue;
    std::string shown;
    for (std::size_t k = 0; k < rules.size() && k < kRulesShown; ++k)
      shown += (k ? ", " : "") + rules[k];
    o.findings.push_back({u,
                          "key page with automated WCAG A or AA findings: " + shown +
                              "; a manual keyboard check is still needed",
                          std::nullopt});
  }
  const auto rules = wcag_rules();
  std::string list;
  for (std::size_t k = 0; k < rules.size(); ++k) list += (k ? ", " : "") + rules[k];
  o.judged = static_cast<std::int64_t>(pages.size());
  o.needs = "browser audits of the " + std::to_string(pages.size()) +
            " most linked audited pages: " + std::to_string(rules.size()) +
            " axe-core WCAG A and AA rules (" + list +
            "); the other A and AA rules are not run, so nothing found is not a pass";
  f.out["CO-031"] = std::move(o);
}

}  // namespace zelto::checks::reading
