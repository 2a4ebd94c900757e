// The document structure group: its tables and `run`, which wires 32
// checks to the check base's runners and computes the home page favicon
// check (HT-041) itself.
#include "core/link_rel.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "markup_outline.h"

namespace zelto::checks::markup_outline {

namespace {

// Holds the same ids that run() stores, so a new check needs an entry here as well as a call
// there.
const Table EXPECT = {
    {"HT-001", "nofollow directives"},
    {"HT-002", "outside <head>"},
    {"HT-003", "noscript"},
    {"HT-004", "Invalid HTML Elements"},
    {"HT-005", "Missing <head>"},
    {"HT-006", "Missing <body>"},
    {"HT-007", "prevents the user"},
    {"HT-008", "maximum-scale"},
    {"HT-009", "Multiple viewport"},
    {"HT-010", "viewport"},
    {"HT-011", "does not have a width"},
    {"HT-012", "specific width"},
    {"HT-013", "missing an initial-scale"},
    {"HT-014", "initial-scale is incorrect"},
    {"HT-015", "minimum-scale"},
    {"HT-017", "must have a lang"},
    {"HT-018", "<li> elements"},
    {"HT-019", "<ul> and <ol>"},
    {"HT-020", "aria-hidden"},
    {"HT-021", "<blink>"},
    {"HT-022", "valid value for the lang"},
    {"HT-023", "xml:lang"},
    {"HT-024", "<marquee>"},
    {"HT-025", "headers attribute"},
    {"HT-026", "data cells"},
    {"HT-030", "table hea"},
    {"HT-034", "Broken or invalid"},
    {"HT-035", "Preceding <html>"},
    {"HT-036", "doctype"},
    {"HT-037", "frames"},
    {"HT-040", "Obsolete"},
    {"HT-041", "favicon"},
    {"HT-042", "Empty src"},
};

// Lists only the checks marked "review"; the other ids have no entry.
const Table SEVERITY = {
    {"HT-002", "review"}, {"HT-006", "review"}, {"HT-013", "review"}, {"HT-015", "review"}};

// The favicon check picks one of three basis texts: this one when it reached a verdict, HOME_BASIS
// when there is no home page document to read, and UNASKED_BASIS when no fault was found but an
// icon's answer is missing.
const std::string FAVICON_BASIS =
    "raw HTML of the home page + robots.txt + the answers to its icons (their size and shape "
    "are not checked)";
const std::string HOME_BASIS = "raw HTML of the home page";
const std::string UNASKED_BASIS =
    "raw HTML of the home page (an icon it names was not asked for in this crawl: an icon on "
    "another site, or a crawl made before icons were asked for)";

// Compares whole words, so a set holding only "nofollow" does not match "follow".
bool shares(const std::set<std::string>& words, std::initializer_list<const char*> with) {
  for (const char* w : with) {
    if (words.count(w)) return true;
  }
  return false;
}

// HT-001: one source says nofollow, the other follow.
UrlPredicate nofollow_mismatch(Crawl& c) {
  // The predicate keeps a reference to the crawl, as the others below do, so it must not outlive
  // it.
  return [&c](const std::string& u) -> Answer {
    auto nf = [](const std::string& t) {
      return shares(robots_directives(t), {"nofollow", "none"});
    };
    auto fo = [](const std::string& t) { return shares(robots_directives(t), {"follow", "all"}); };
    const Response* r = c.response(u);
    std::string meta = r ? r->robots.str() : "";
    auto headers = c.x_robots(u);
    bool meta_nf = nf(meta);
    // A page can have several header values; one with nofollow is enough to count for the header
    // side.
    bool header_nf = std::any_of(headers.begin(), headers.end(), nf);
    // Silence is no conflict: meta "nofollow" with a header of "noindex" passes, and with a header
    // of "follow" it is reported.
    if (meta_nf && !header_nf && std::any_of(headers.begin(), headers.end(), fo)) {
      return "nofollow in the meta robots, follow in the X-Robots-Tag";
    }
    if (header_nf && !meta_nf && fo(meta)) {
      return "nofollow in the X-Robots-Tag, follow in the meta robots";
    }
    return {};
  };
}

DocPredicate lang_missing(Crawl& c) {
  return [&c](const std::string& u, const Doc*) -> Answer {
    // An absent attribute and a blank one are told apart only in the wording; a value of spaces
    // counts as blank.
    auto v = c.html_attr(u, "lang");
    if (!v) return "<html> has no lang attribute";
    if (strip(*v).empty()) return "<html> has an empty lang attribute";
    return {};
  };
}

DocPredicate lang_invalid(Crawl& c) {
  return [&c](const std::string& u, const Doc*) -> Answer {
    std::string v = c.html_attr(u, "lang").value_or("");
    // A missing or blank value is left to HT-017, so a page is not reported twice for the same
    // attribute.
    if (strip(v).empty() || lang_ok(v)) return {};
    return "<html lang=\"" + v + "\"> is not a valid language tag";
  };
}

DocPredicate xml_lang(Crawl& c) {
  return [&c](const std::string& u, const Doc*) -> Answer {
    std::string a = strip(c.html_attr(u, "lang").value_or(""));
    std::string b = strip(c.html_attr(u, "xml:lang").value_or(""));
    // Only two valid values can be compared. A bad lang already has its own check, HT-022.
    if (a.empty() || b.empty() || !lang_ok(a) || !lang_ok(b)) return {};
    // Keeps the part before the first hyphen, or the whole value without one: "en-US" and "en-GB"
    // agree on "en", while "en" and "fr" are reported.
    auto base = [](const std::string& v) { return lower(v.substr(0, v.find('-'))); };
    if (base(a) == base(b)) return {};
    return "lang=" + a + ", xml:lang=" + b + ": different base languages";
  };
}

std::string site(const std::string& url) {
  std::string host;
  try {
    host = crawl::split_url(url).host.value_or("");
  } catch (const Error&) {
    return "";
  }
  host = ascii_lower(host);
  return host.starts_with("www.") ? host.substr(4) : host;
}

// HT-037: frame elements, or no text of its own and a same-site iframe.
DocPredicate frames(Crawl& c) {
  return [&c](const std::string& u, const Doc* d) -> Answer {
    // A set, so each element name appears once in the evidence, in alphabetical order, however
    // often the page uses it.
    std::set<std::string> names;
    // Frame elements are looked for in the document passed in, even when a rendered one exists;
    // only the iframe part below prefers the rendered page.
    for (const auto& el : d->root().xpath("//frame | //frameset | //noframes"))
      names.insert(el.tag());
    if (!names.empty()) {
      std::string e = "uses ";
      bool first = true;
      for (const auto& n : names) {
        e += (first ? "" : ", ") + n;
        first = false;
      }
      return e;
    }
    // `rendered` owns the document that `w` may point to, so it has to stay in scope as long as
    // `w` is used.
    auto rendered = c.rendered_here(u);
    const Doc* w = rendered ? rendered.get() : d;
    // The iframes first: a page without one passes whatever its text, and
    // most pages have none, so the body text is read only when needed.
    auto frames = w->root().xpath("//body//iframe[@src]");
    if (frames.empty() || !words(body_text(*w, false)).empty()) return {};
    const std::string own = site(u);
    auto content_frame = [&](const Node& f) {
      // From here on, iframes that a visitor would not see are ruled out, since they cannot be
      // carrying the page's content.
      if (!f.xpath("ancestor::noscript").empty() || f.has_attr("hidden")) return false;
      std::string style = lower(f.get("style"));
      // Without its spaces, "display: none" matches the same search as "display:none". Only the
      // inline style is read, not stylesheets.
      std::erase(style, ' ');
      if (style.find("display:none") != std::string::npos ||
          style.find("visibility:hidden") != std::string::npos) {
        return false;
      }
      for (const char* a : {"width", "height"}) {
        std::string v = strip(f.get(a));
        if (v == "0" || v == "1" || v == "0px" || v == "1px") return false;
      }
      std::string n = normalize(f.get("src"), u);
      if (n.empty()) return false;
      std::string s = site(n);
      // The added dot admits shop.example.com for a page on example.com but keeps notexample.com
      // out. It works one way: an iframe on example.com does not match a page on blog.example.com.
      return s == own || s.ends_with("." + own);
    };
    for (const auto& f : frames) {
      if (!content_frame(f)) continue;
      // Cut at 80 code points, not bytes, so a multi-byte character is never split. The string
      // needs a name because the view below points into it.
      std::u32string src = to_u32(f.get("src"));
      return "no text of its own: the page's content is only in an iframe of the same site (" +
             from_u32(std::u32string_view(src).substr(0, std::min<std::size_t>(80, src.size()))) +
             ")" + (rendered ? " after rendering" : "");
    }
    return {};
  };
}

Final favicon(Crawl& c) {
  std::string home = c.start().empty() ? "" : normalize(c.start());
  // The page judged is the one at the end of the start address's redirects, and relative icon
  // addresses are resolved against it.
  if (!home.empty()) home = c.chain(home).back();
  std::shared_ptr<const Doc> d;
  if (!home.empty() && c.html().count(home)) d = c.doc(home);
  if (!d) return Final{{}, 0, 1, HOME_BASIS};
  std::vector<std::string> icons;
  for (const auto& link : d->root().xpath("//link[@rel][@href]")) {
    auto rels = rel_tokens(link.get("rel"));
    std::set<std::string> set(rels.begin(), rels.end());
    // Looks for single tokens, not the whole attribute, so rel="shortcut icon" counts as an icon.
    if (set.count("icon") || set.count("apple-touch-icon") ||
        set.count("apple-touch-icon-precomposed")) {
      // An address that normalizes to "" is still added: the page does name an icon, so it must
      // not be reported as having none.
      icons.push_back(normalize(link.get("href"), home));
    }
  }
  Final f{{}, 1, 0, FAVICON_BASIS};
  if (icons.empty()) {
    std::string evidence = "no rel=icon or apple-touch-icon link on the home page";
    // What the browser shows instead: the site's /favicon.ico, when asked.
    const std::string fallback = normalize("/favicon.ico", home);
    // The fallback's status only adds to the evidence. The finding is made even when /favicon.ico
    // answers well, because the page itself links no icon.
    if (const Response* r = c.response(fallback); r && r->status) {
      evidence += " (" + fallback + ", which browsers ask for instead, returns " +
                  std::to_string(*r->status) + ")";
    }
    f.findings.push_back({home, evidence});
    return f;
  }
  bool unasked = false;
  for (const auto& i : icons) {
    if (i.empty()) continue;  // an href no address can be made of: nothing to ask for
    // The last address of the icon's redirect chain is judged, so a redirect to a working icon is
    // no fault.
    const Response* r = c.response(c.chain(i).back());
    if (!r || !r->status) {
      // Only noted for now, because a later icon may still prove broken, and a proven fault
      // outranks a missing answer.
      unasked = true;
    } else if (*r->status >= 400) {
      f.findings.push_back({home, "favicon " + i + " returns " + std::to_string(*r->status)});
      return f;
    }
  }
  // A separate pass, so a broken icon anywhere in the list is reported before a blocked one. Only
  // icons on the crawled site are tested, and an icon without an answer can still be found blocked
  // here.
  for (const auto& i : icons) {
    if (!i.empty() && c.internal(i) && c.disallowed(i, "Googlebot-Image")) {
      f.findings.push_back(
          {home, "favicon " + i + " is disallowed for Googlebot-Image by robots.txt"});
      return f;
    }
  }
  // An icon whose answer the crawl does not have may be broken: not clean.
  if (unasked) return Final{{}, 0, 1, UNASKED_BASIS};
  return f;
}

// A viewport predicate over the page's Viewport, worked out once per page
// visit for all nine viewport checks.
DocPredicate viewport_check(Crawl& c, Answer (*fn)(const Viewport&)) {
  return [&c, fn](const std::string& u, const Doc* d) -> Answer {
    // The prefix keeps this entry apart from the element entry for the same URL in the shared
    // cache.
    const std::string key = "markup_outline.viewport|" + u;
    auto it = c.page_cache.find(key);
    if (it == c.page_cache.end()) {
      auto s = c.scan(u);
      it = c.page_cache.emplace(key, std::make_shared<const Viewport>(view(*d, s.get()))).first;
    }
    // any_cast needs exactly the type stored above, const included; with another type it throws.
    // Change both places together.
    return fn(*std::any_cast<std::shared_ptr<const Viewport>>(it->second));
  };
}

// A predicate over the page's elements, read once per page visit.
DocPredicate element_check(Crawl& c, Answer (*fn)(const Doc&, const Elements&)) {
  return [&c, fn](const std::string& u, const Doc* d) -> Answer {
    // Works like viewport_check: the first element check to reach a page fills the entry and the
    // later ones read it.
    const std::string key = "markup_outline.elements|" + u;
    auto it = c.page_cache.find(key);
    if (it == c.page_cache.end()) {
      it = c.page_cache.emplace(key, std::make_shared<const Elements>(elements(*d))).first;
    }
    return fn(*d, *std::any_cast<std::shared_ptr<const Elements>>(it->second));
  };
}

Results run(Crawl& c) {
  Results out;
  const PageList& idx = c.indexable();
  const PageList& all = c.html();
  // For checks that read the head scan. They all cover every HTML page and share one basis text.
  auto scan_check = [&](const std::string& id, ScanPredicate fn) {
    store(out, id, check_scan(c, all, std::move(fn), "raw HTML"));
  };
  // For checks that read the parsed document. The caller picks the pages, and the basis stays
  // empty unless given.
  auto doc = [&](const std::string& id, const PageList& pages, DocPredicate fn,
                 std::string basis = "") {
    store(out, id, check_pages(c, pages, std::move(fn), std::move(basis)));
  };

  // Goes through its own runner because the comparison is meaningless without the response
  // headers.
  store(out, "HT-001", needs_headers(c, all, nofollow_mismatch(c), "raw HTML + headers"));
  scan_check("HT-002", robots_outside);
  scan_check("HT-003", noscript_content);
  scan_check("HT-004", invalid);
  scan_check("HT-005", head_missing);
  scan_check("HT-006", no_body);
  doc("HT-007", all, viewport_check(c, userscale));
  doc("HT-008", all, viewport_check(c, maxscale));
  doc("HT-009", all, viewport_check(c, many_viewports));
  // The one check here limited to indexable pages; the others in this list run over all HTML
  // pages.
  doc("HT-010", idx, viewport_check(c, no_viewport));
  doc("HT-011", all, viewport_check(c, no_width));
  doc("HT-012", all, viewport_check(c, fixed_width));
  doc("HT-013", all, viewport_check(c, no_initial));
  doc("HT-014", all, viewport_check(c, init));
  doc("HT-015", all, viewport_check(c, minscale));
  doc("HT-017", all, lang_missing(c));
  doc("HT-018", all, element_check(c, stray_li));
  doc("HT-019", all, element_check(c, list_kids));
  doc("HT-020", all, element_check(c, hidden_body));
  doc("HT-021", all, element_check(c, blink));
  doc("HT-024", all, element_check(c, marquee));
  doc("HT-022", all, lang_invalid(c));
  doc("HT-023", all, xml_lang(c));
  doc("HT-025", all, element_check(c, headers_attr));
  doc("HT-026", all, element_check(c, header_only));
  doc("HT-030", all, element_check(c, big_table));
  scan_check("HT-034", outline_broken);
  scan_check("HT-035", before_html);
  scan_check("HT-036", doctype);
  // Names both sources because frames() reads the rendered document for its iframe part when there
  // is one.
  doc("HT-037", all, frames(c), "raw HTML, or the rendered HTML when the crawl rendered the page");
  doc("HT-040", all, element_check(c, obsolete_tags));
  doc("HT-042", all, element_check(c, empty_src));
  // One result for the whole site, computed directly instead of page by page.
  store(out, "HT-041", favicon(c));
  return out;
}

// Must stay below both tables: globals in one source file are initialized in the order they are
// defined.
const Group kGroup{EXPECT, SEVERITY, run};

}  // namespace

}  // namespace zelto::checks::markup_outline

// Placed outside the namespaces, hence the full name. kGroup is in an unnamed namespace, so it can
// be named only within this source file.
ZELTO_CHECK_GROUP(zelto::checks::markup_outline::kGroup)
