// The group's table, its run and the page facts it collects.
#include <memory>
#include <optional>

#include "amp.h"
#include "audit/base/group.h"
#include "core/link_rel.h"

namespace zelto::checks::amp_group {

const Table EXPECT = {{"HT-031", "<html amp>"},
                      {"HT-032", "missing a canonical"},
                      {"RE-016", "Error (5XX)"},
                      {"RE-017", "Not Found (4XX)"},
                      {"RE-018", "Redirect (3XX)"},
                      {"RE-019", "AMP Page URL is Error"},
                      {"RE-020", "AMP Page URL is Not Found"},
                      {"RE-021", "AMP Page URL is Redirect"},
                      {"ME-001", "which is noindex"},
                      {"ME-002", "AMP Page URL is noindex"},
                      {"AM-001", "canonicalized"},
                      {"AM-002", "not indexable"},
                      {"AM-003", "which is disallowed"},
                      {"AM-004", "which is Forbidden"},
                      {"AM-005", "AMP Page URL is disallowed"},
                      {"AM-006", "AMP Page URL is Forbidden"},
                      {"AM-008", "Indexable"},
                      {"AM-009", "Missing Canonical to Non-AMP"},
                      {"AM-010", "Return Link"},
                      {"AM-011", "redirect loop"}};

namespace {

// As the crawl reads an AMP link: a rel of the one token amphtml.
const std::string kAmpLinks = "//link[" + rel_is_xpath("amphtml") + "]/@href";

// What the deferred outcomes share: the facts the page pass fills and the
// outcomes, worked out by the first of them the driver resolves.
struct State {
  Crawl* c = nullptr;
  std::shared_ptr<FactsMap> A;
  std::optional<Results> memo;
  const Results& results() {
    if (!memo) memo = after(*c, *A);
    return *memo;
  }
};

}  // namespace

bool amp_mark(const Scan& s) {
  for (const ScanEvent& e : s.events) {
    if (e.tag != "html") continue;
    for (const auto& [name, value] : e.attrs)
      if (name == "amp" || name == "\u26A1") return true;
    return false;
  }
  return false;
}

Facts facts(Crawl& c, const std::string& url, const Doc* d) {
  Facts f;
  if (d) {
    for (const std::string& href : d->root().xpath_strings(kAmpLinks))
      f.links.push_back(normalize(href, url));
  }
  if (auto s = c.scan(url)) f.amp = amp_mark(*s);
  return f;
}

Results run(Crawl& c) {
  auto s = std::make_shared<State>();
  s->c = &c;
  // Every stored HTML body names AMP URLs, an error page's too: the AMP
  // checks are about what those URLs and their canonicals answer.
  const PageList& pages = c.html_bodies();
  s->A = c.collect<std::unique_ptr<const Facts>>(
      [&c](const std::string& u, const Doc* d) -> std::unique_ptr<const Facts> {
        Facts f = facts(c, u, d);
        if (f.links.empty() && !f.amp) return nullptr;
        return std::make_unique<const Facts>(std::move(f));
      },
      pages);
  Results out;
  for (const auto& [id, phrase] : EXPECT) {
    const std::string key = id;
    store(out, id, c.later([s, key]() -> Outcome { return *find(s->results(), key); }));
  }
  return out;
}

namespace {
const Group kGroup{EXPECT, {}, run};
}  // namespace

}  // namespace zelto::checks::amp_group

ZELTO_CHECK_GROUP(zelto::checks::amp_group::kGroup)
