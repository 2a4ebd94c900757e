// The structured data group: its tables and `run`, which registers the
// seven checks over the crawl's pages. The page rules share one parse of
// each page's JSON-LD per visit (page_blocks).
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include "core/name_hash.h"

#include "crawl/templates/templates.h"
#include "schema_markup.h"
#include "type_sets.h"

namespace zelto::checks::schema_markup {

namespace {

const Table EXPECT = {
    {"RI-001", "No structured data"},
    {"RI-002", "validation errors"},
    {"TE-016", "sameAs"},
    {"TE-022", "every template"},
    {"RI-004", "dates"},
    {"RI-005", "price"},
    {"RI-006", "priceValidUntil"},
};

const Table SEVERITY = {
    {"RI-001", "review"}, {"TE-022", "review"}, {"TE-016", "review"},
    {"RI-004", "review"}, {"RI-006", "review"},
};

const std::string BOTH_BASIS = "raw HTML, and the rendered HTML when the crawl rendered the page";
const std::string DATES_BASIS = "raw HTML, the sitemaps' lastmod and response headers";

// A rule over the page's raw document and its JSON-LD blocks.
template <typename Fn>
DocPredicate with_blocks(Crawl& c, Fn fn) {
  return [&c, fn](const std::string& u, const Doc* d) -> Answer {
    return fn(u, *d, *page_blocks(c, u, *d));
  };
}

Lastmods read_lastmod(Crawl& c) {
  Lastmods out(c.resp().table());
  if (!c.has_table("sitemap_lastmod")) return out;
  c.db.each("SELECT url, lastmod FROM sitemap_lastmod", {}, [&](const sql::Row& row) {
    if (row[0].is_null() || row[1].is_null()) return true;
    if (auto d = day_of_text(row[1].as_text())) out.note(row[0].as_text(), *d);
    return true;
  });
  return out;
}

Results run(Crawl& c) {
  Results out;
  const PageList& idx = c.indexable();
  const PageList& all = c.html();
  auto r = std::make_shared<Run>();
  r->c = &c;

  store(out, "RI-001",
        check_pages(c, idx,
                    with_blocks(c, [&c](const std::string& u, const Doc& d,
                                        const Blocks& b) { return none(c, u, d, b); }),
                    BOTH_BASIS));
  store(out, "RI-002",
        check_pages(c, all, with_blocks(c, [](const std::string&, const Doc& d, const Blocks& b) {
                      return errors(d, b);
                    })));
  store(out, "TE-016",
        check_pages(c, all, with_blocks(c, [](const std::string&, const Doc&, const Blocks& b) {
                      return org(b);
                    })));
  auto sets = std::make_shared<TypeSets>();
  auto T = c.collect<TypeSets::Page>(
      [&c, sets](const std::string& u, const Doc* d) {
        return sets->add(templates::template_of_doc(u, d->raw()).first,
                         types(*d, true, page_blocks(c, u, *d).get()));
      },
      idx);
  store(out, "TE-022", c.later([T, sets, &c]() -> Outcome {
    Families fam;
    NameViewMap<std::size_t> family_of;
    std::size_t judged = 0;
    for (const auto& u : c.indexable()) {
      auto it = T->find(u);
      if (it == T->end()) continue;
      const std::string& key = sets->key(it->second);
      auto [f, fresh] = family_of.try_emplace(key, fam.size());
      if (fresh) fam.push_back({key, {}});
      fam[f->second].second.push_back(Member{&u, &sets->types(it->second)});
      ++judged;
    }
    return template_gaps(fam, judged, c.indexable().size());
  }));
  r->today = today();
  r->lastmod = read_lastmod(c);
  store(out, "RI-004",
        check_pages(c, all,
                    with_blocks(c, [r](const std::string& u, const Doc&,
                                       const Blocks& b) { return dates(*r, u, b); }),
                    DATES_BASIS));
  store(out, "RI-005",
        check_pages(c, all,
                    with_blocks(c, [&c](const std::string& u, const Doc& d,
                                        const Blocks& b) { return price_shown(c, u, d, b); }),
                    BOTH_BASIS));
  store(out, "RI-006",
        check_pages(c, all, with_blocks(c, [r](const std::string&, const Doc&, const Blocks& b) {
                      return valid_until(*r, b);
                    })));
  return out;
}

const Group kGroup{EXPECT, SEVERITY, run};

}  // namespace

}  // namespace zelto::checks::schema_markup

ZELTO_CHECK_GROUP(zelto::checks::schema_markup::kGroup)
