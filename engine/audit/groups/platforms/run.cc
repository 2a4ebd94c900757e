// The group's run: notes for the platforms the crawl does not show, and
// the checks of those it does.
#include "crawl/platforms/platforms.h"
#include "platforms.h"

namespace zelto::checks::platforms_group {

namespace {

// The "?" or "&" before each name makes it a whole parameter name: "?variant=1" matches,
// "?myvariant=1" does not. The other two patterns also need a value to begin after the equals
// sign.
const Regex VARIANT(R"([?&]variant=)");
const Regex REPLY(R"([?&]replytocom=\d)");
const Regex ADD_TO_CART(R"([?&]add-to-cart=\w)");

// Begins with a space because it follows a number: "the home page and 9 of 10 HTML pages are
// noindex…".
constexpr std::string_view kVisibility =
    " HTML pages are noindex: WordPress's Settings › Reading › Search engine "
    "visibility (\u201cDiscourage search engines\u201d) does this to the whole site";

std::string note(const std::string& name) {
  return "a " + name + " site only (this crawl's home page does not name " + name + ")";
}

// A start URL that makes url_host throw an Error gives an empty host, so the rest of the group
// still runs.
std::string own_host(Crawl& c) {
  try {
    return zelto::platforms::url_host(c.start());
  } catch (const Error&) {
    return "";
  }
}

std::vector<std::string> html_pages(Crawl& c) {
  return {c.html().begin(), c.html().end()};  // a set: code-point order
}

std::int64_t html_count(Crawl& c) {
  return static_cast<std::int64_t>(c.html().size());
}

// Collects the targets in a set first, so a URL linked from many pages gives one finding and the
// findings come in a fixed order. COLL_PRODUCT is anchored to a path, hence path_of rather than
// the whole URL.
Final shopify_links(Crawl& c, const Rules& rules) {
  std::set<std::string> targets;
  if (c.has_links()) {
    c.each_link_target([&](const std::string& t) {
      if (!t.empty() && c.internal(t) && COLL_PRODUCT.search(path_of(t))) targets.insert(t);
    });
  }
  Final f{{}, html_count(c), 0, "links"};
  for (const auto& t : targets) f.findings.push_back(rules.li900(t));
  return needs_links(c, std::move(f));
}

// Walks only the indexable URLs, so a variant URL outside that set gives no finding. The whole URL
// is searched, since the parameter is in its query.
Final variants(Crawl& c) {
  Final f{{}, html_count(c), 0, "responses"};
  for (const auto& u : c.indexable()) {
    if (!VARIANT.search(u)) continue;
    const Response* r = c.response(u);
    std::string state = r && !r->canonical.empty() ? "canonical to itself" : "no canonical";
    f.findings.push_back({u, "indexable variant URL: " + state +
                                 "; Shopify themes canonicalize a variant to its product"});
  }
  return f;
}

Final all_products(Crawl& c) {
  Final f{{}, html_count(c), 0, "responses + links"};
  // A page not read links as a crawl last read it, so each finding stands
  // on its own page.
  f.named = true;
  const auto& inlinks = c.inlinks();
  for (const auto& u : c.indexable()) {
    if (!ALL.search(path_of(u))) continue;
    // Links come from two sources: the crawl's own count, and those in last_links that point
    // exactly at u from an internal page. With 3 of the first and 2 of the second the finding says
    // 5; with none of either the page is passed over.
    std::int64_t n = inlinks.of(u);
    for (const auto& l : c.last_links().links) n += l.dst == u && c.internal(l.src) ? 1 : 0;
    if (n == 0) continue;
    f.findings.push_back(
        {u, "/collections/all is indexable and has " + std::to_string(n) + " internal links"});
  }
  return f;
}

// A verdict on the whole site that stands on one page, the home page: it counts as the one page
// judged when it is among the HTML pages, and as the one not judged when it is not.
Final visibility(Crawl& c) {
  std::string home = c.start();
  try {
    auto chain = c.chain(home);
    // The last URL of the chain is the page the start URL ends at, and that is the one looked up
    // among the HTML pages.
    if (!chain.empty()) home = chain.back();
  } catch (const std::exception&) {
    // The start URL stands in for the home page.
  }
  const auto& html = c.html();
  std::int64_t noindex = 0;
  for (const auto& u : html) noindex += c.noindex(u) ? 1 : 0;
  const std::int64_t total = html_count(c);
  // A crawl without HTML pages gives a share of 0 instead of a division by zero.
  const double share = total ? static_cast<double>(noindex) / static_cast<double>(total) : 0.0;
  const bool listed = html.count(home) > 0;
  Final f{{}, listed ? 1 : 0, listed ? 0 : 1, "raw HTML + headers"};
  // The home page itself must be noindex, and one or two pages are too few to show a site-wide
  // setting. With 10 pages, 9 noindex reach 0.9 and are reported, 8 are not; with 3 pages all 3
  // are needed.
  if (listed && c.noindex(home) && total > 2 && share >= 0.9) {
    f.findings.push_back({home, "the home page and " + std::to_string(noindex) + " of " +
                                    std::to_string(total) + std::string(kVisibility)});
  }
  return f;
}

}  // namespace

// Each id in FOR ends with one entry: a note when its platform is absent, a result when it is
// present. The page lambdas copy the shared pointer, which keeps the Rules alive, but Rules holds
// the crawl by reference, so c must outlive the page pass.
Results run(Crawl& c) {
  Results r;
  const std::set<std::string> have = platforms_of(c);
  for (const auto& [key, ids] : FOR) {
    if (have.count(key)) continue;
    std::string name;
    // NAME gives the spelling shown in the note; a key added to FOR without an entry there would
    // leave the name blank.
    for (const auto& [k, n] : NAME) {
      if (k == key) name = n;
    }
    for (const auto& id : ids) store(r, id, Final{{}, 0, 0, note(name)});
  }
  // The page rules outlive this call: the page pass calls them later.
  auto rules = std::make_shared<Rules>(Rules{c, own_host(c)});
  const PageOptions raw_html{"raw HTML", true};
  if (have.count("shopify")) {
    store(r, "LI-900", shopify_links(c, *rules));
    store(r, "IN-900", variants(c));
    store(r, "IN-901", all_products(c));
    // The per-page rules go through check_pages because they need each page's document; the other
    // checks are finished here from the crawl's records.
    store(
        r, "IN-902",
        check_pages(
            c, html_pages(c),
            [rules](const std::string& u, const Doc* d) { return rules->in902(u, d); }, raw_html));
  }
  if (have.count("wordpress")) {
    store(
        r, "IN-903",
        check_pages(
            c, html_pages(c),
            [rules](const std::string& u, const Doc* d) { return rules->in903(u, d); }, raw_html));
    store(r, "IN-904", visibility(c));
    // The second argument ends the sentence each finding shows, as in "2 links to ?replytocom=
    // URLs…".
    store(r, "LI-901", rules->linking(REPLY, "?replytocom= URLs (a copy of the post per comment)"));
  }
  if (have.count("woocommerce")) {
    store(r, "LI-902", rules->linking(ADD_TO_CART, "?add-to-cart= URLs (actions, not pages)"));
  }
  return r;
}

}  // namespace zelto::checks::platforms_group

namespace {
const zelto::checks::Group kGroup{zelto::checks::platforms_group::EXPECT,
                                  zelto::checks::platforms_group::SEVERITY,
                                  zelto::checks::platforms_group::run};
}  // namespace

ZELTO_CHECK_GROUP(kGroup)
