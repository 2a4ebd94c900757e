// The accessibility group's shared functions: document choice, per-page
// caches, the XPath pre-filter, the axe-core merge and the element counter.
#include "driver.h"

#include <libxml/tree.h>

#include <unordered_set>

#include "core/name_hash.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks::accessibility {

namespace {

// Judges are built once and run later, page by page. over_pages wraps a judge so that tree picks
// the document and seeds the page entry in the crawl's page_cache before the judge runs; V, els,
// has and slot then find that entry by the document's address and fill its parts on first use.
// count puts these together: pre-filter, selection, skip sets, condition, evidence text. axe_of
// keeps its own entry under the second key, which by_axe and shown_links consult before they fall
// back on a markup judge.
const char* const kPageKey = "a11y-page";
const char* const kAxeKey = "a11y-axe";

// Tags and attribute names of every element of a document.
struct Inventory {
  NameSet tags;
  NameSet attrs;
  bool any_aria = false;
};

// One walk gathers the names that has() looks up, so that many rows can rule a page out without
// each running an XPath. The sets say only that a name occurs somewhere, not on which element.
Inventory inventory(const Doc& d) {
  Inventory inv;
  each_element(d.raw(), [&](const xmlNode* n) {
    inv.tags.emplace(reinterpret_cast<const char*>(n->name));
    for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
      std::string name = reinterpret_cast<const char*>(a->name);
      if (a->ns != nullptr && a->ns->prefix != nullptr) {
        // An attribute href with the prefix xlink is stored as "xlink:href" and does not count as
        // "href". The attribute pattern in needs_of allows a colon, so both sides spell such names
        // alike.
        name = std::string(reinterpret_cast<const char*>(a->ns->prefix)) + ":" + name;
      }
      // Tested after the prefix is put on, so a prefixed aria-label does not set the flag;
      // has_aria likewise takes only attributes without a namespace.
      if (name.rfind("aria-", 0) == 0) inv.any_aria = true;
      inv.attrs.insert(std::move(name));
    }
  });
  return inv;
}

// The elements of a document that pass test, in document order: what
// "//*[@role]" and the query for aria-* carriers select, in one walk
// instead of libxml2's evaluation of a wildcard step with a predicate.
template <typename Test>
std::vector<Node> walk_select(const Doc& d, Test test) {
  std::vector<Node> out;
  each_element(d.raw(), [&](const xmlNode* n) {
    if (test(n)) out.emplace_back(const_cast<xmlNode*>(n));
  });
  return out;
}

bool has_role(const xmlNode* n) {
  // A role that is present but empty still counts, as it does for @role in XPath; only a missing
  // attribute gives null.
  return xmlHasProp(const_cast<xmlNode*>(n), BAD_CAST "role") != nullptr;
}

bool has_aria(const xmlNode* n) {
  for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
    if (a->ns == nullptr && xmlStrncmp(a->name, BAD_CAST "aria-", 5) == 0) return true;
  }
  return false;
}

// The element list of an XPath; the group's two frequent queries by walk.
std::vector<Node> query(const Doc& d, const std::string& xp) {
  // The comparison is on the exact text. A query spelled differently still gives its elements, but
  // through libxml2's slower evaluation.
  if (xp == "//*[@role]") return walk_select(d, has_role);
  if (xp == ARIA_EL) return walk_select(d, has_aria);
  return d.root().xpath(xp);
}

// The URL is stored beside the record so that axe_of can tell whether the cached entry belongs to
// the page asked for.
struct AxeEntry {
  std::string url;
  AxeRecord record;
};

}  // namespace

// What is known of one page while its rows are judged. The URL and the document's address identify
// it, held keeps that address from being freed and reused, and the other fields stay empty until a
// row asks for them.
struct Driver::Page {
  std::string url;
  const Doc* doc = nullptr;
  std::shared_ptr<const Doc> held;
  std::shared_ptr<const Vis> vis;
  // Keyed by the caller's short key, not by the XPath: a key must go with one XPath only, or the
  // second query would get the first one's elements.
  std::map<std::string, std::shared_ptr<const std::vector<Node>>> lists;
  std::optional<Inventory> inv;
  std::map<std::string, std::shared_ptr<std::any>> slots;
};

const std::string Driver::NEEDS =
    "the rendered page where the crawl rendered it (axe-core in Chrome for the rules that depend "
    "on style sheets), else the raw HTML";

Driver::Driver(Crawl& c) : c_(c), pages_(c.html().size()) {}

std::shared_ptr<const Doc> Driver::tree(const std::string& u) {
  std::shared_ptr<const Doc> d;
  // Two cases lead to the raw document: the page was not rendered, or rendered_here gave null for
  // it.
  if (c_.rendered().count(u)) d = c_.rendered_here(u);
  if (!d) d = c_.doc(u);
  if (d) page(u, *d, d);  // the page's cache entry holds the document it judges
  return d;
}

Outcome Driver::over_pages(Judge F, const std::string& note) {
  // The document the runner passes is ignored in favour of tree's choice, so all rows of a page
  // judge the same one and share its cache entry.
  auto judge = [self = shared_from_this(), F = std::move(F)](const std::string& u,
                                                             const Doc*) -> Answer {
    auto d = self->tree(u);
    if (!d) return Answer::cant();
    return F(u, *d);
  };
  // With the note "x" the basis reads as NEEDS followed by " (x)"; without one no empty brackets
  // appear.
  std::string basis = note.empty() ? NEEDS : NEEDS + " (" + note + ")";
  return check_pages(c_, c_.html(), std::move(judge), PageOptions{basis, false});
}

Outcome Driver::not_yet(const std::string& what) {
  return Final{{}, 0, static_cast<std::int64_t>(pages_), NEEDS + " (" + what + ")"};
}

std::shared_ptr<Driver::Page> Driver::page(const std::string& u, const Doc& d,
                                           std::shared_ptr<const Doc> held) {
  auto it = c_.page_cache.find(kPageKey);
  if (it != c_.page_cache.end()) {
    // any_cast needs the exact stored type and throws on another, so nothing but a shared_ptr to
    // Page may be put under this key.
    auto p = std::any_cast<std::shared_ptr<Page>>(it->second);
    // Both must match: the same URL may be asked for with its raw and its rendered document, and
    // their nodes must not be mixed.
    if (p->url == u && p->doc == &d) {
      if (held && !p->held) p->held = std::move(held);
      return p;
    }
  }
  auto p = std::make_shared<Page>();
  p->url = u;
  p->doc = &d;
  // Only an entry that holds its document is kept: an address alone could
  // be reused by a later document.
  if (held) {
    p->held = std::move(held);
    // Replaces the previous page's entry with all its lists and slots. Called without held, page()
    // returns an entry that lives only as long as the caller's pointer.
    c_.page_cache[kPageKey] = p;
  }
  return p;
}

std::shared_ptr<const Vis> Driver::V(const Doc& d) {
  auto it = c_.page_cache.find(kPageKey);
  if (it != c_.page_cache.end()) {
    auto p = std::any_cast<std::shared_ptr<Page>>(it->second);
    // The address alone is enough here, since a stored entry holds its document and no other can
    // have that address meanwhile.
    if (p->doc == &d) {
      if (!p->vis) p->vis = std::make_shared<const Vis>(d);
      return p->vis;
    }
  }
  // A document the page runner did not choose: built afresh, not cached.
  return std::make_shared<const Vis>(d);
}

std::shared_ptr<std::any> Driver::slot(const Doc& d, const std::string& key) {
  auto it = c_.page_cache.find(kPageKey);
  if (it != c_.page_cache.end()) {
    auto p = std::any_cast<std::shared_ptr<Page>>(it->second);
    if (p->doc == &d) {
      // The caller gets a pointer to the any inside the entry, so what it writes there is found by
      // the next call with the same key. Each key must stay with one value type.
      auto& s = p->slots[key];
      if (!s) s = std::make_shared<std::any>();
      return s;
    }
  }
  return std::make_shared<std::any>();
}

std::shared_ptr<const std::unordered_set<const void*>> Driver::open_at_end(const std::string& u,
                                                                           const Doc& d) {
  using Open = std::shared_ptr<const std::unordered_set<const void*>>;
  auto s = slot(d, "open-at-cut");
  // An empty set is stored as well, so a page read whole is tested against the limit once and not
  // again for each row. The value is wrapped as Open because the any_cast below asks for exactly
  // that type.
  if (!s->has_value()) {
    *s = Open(std::make_shared<const std::unordered_set<const void*>>(
        over_limit(c_, u) ? open_at_cut(d) : std::unordered_set<const void*>{}));
  }
  return std::any_cast<Open>(*s);
}

std::shared_ptr<const std::vector<Node>> Driver::els(const std::string& u, const Doc& d,
                                                     const std::string& key,
                                                     const std::string& xp) {
  // For a document that is not cached this entry ends with the call; the returned shared_ptr keeps
  // the list alive, but its nodes still belong to d.
  auto p = page(u, d);
  auto& slot = p->lists[key];
  if (!slot) slot = std::make_shared<const std::vector<Node>>(query(d, xp));
  return slot;
}

bool Driver::has(const std::string& u, const Doc& d, const std::vector<Need>& needs) {
  auto p = page(u, d);
  if (!p->inv) p->inv = inventory(d);
  const Inventory& inv = *p->inv;
  // One hit is enough, because the needs come from alternatives joined by "|" or from attributes
  // of one predicate. True means the XPath may match, false that it cannot; an empty list gives
  // false.
  for (const auto& [kind, value] : needs) {
    if (kind == "tag") {
      if (inv.tags.count(value)) return true;
    } else if (value == "aria-*") {
      if (inv.any_aria) return true;
    } else if (inv.attrs.count(value)) {
      return true;
    }
  }
  return false;
}

std::optional<std::vector<Need>> needs_of(std::string_view xpath) {
  static const Regex step(WS + R"(*//(\*|[\w-]+)(\[[^\]]*\])?)");
  static const Regex attr(R"(@([\w:-]+|\*))");
  std::vector<Need> out;
  std::size_t start = 0;
  while (true) {
    std::size_t bar = xpath.find('|', start);
    std::string_view alt = xpath.substr(start, bar == std::string_view::npos ? bar : bar - start);
    auto m = step.match(alt);
    // One alternative that cannot be read spoils the whole answer, since it might match where the
    // others do not.
    if (!m) return std::nullopt;
    std::string name = m->group(1);
    if (name != "*") {
      out.emplace_back("tag", name);
    } else {
      auto found = attr.finditer(m->group(2));
      // A bare * could match on any page, so there is nothing to filter by.
      if (found.empty()) return std::nullopt;
      for (const auto& a : found) {
        std::string n = a.group(1);
        // An @* is taken to ask for aria-* attributes, as in ARIA_EL; an XPath that means any
        // attribute at all must not come through here.
        out.emplace_back("attr", n == "*" ? "aria-*" : n);
      }
    }
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return out;
}

// The reference points into the cached entry and ends when another page's record replaces it, so
// callers must use it at once and not keep it.
const AxeRecord& Driver::axe_of(const std::string& u) {
  auto it = c_.page_cache.find(kAxeKey);
  if (it != c_.page_cache.end()) {
    auto& e = std::any_cast<std::shared_ptr<AxeEntry>&>(it->second);
    if (e->url == u) return e->record;
  }
  Json A = Json::object();
  // Without all three conditions A stays an empty object, the record comes out empty, and the
  // markup judges the page.
  if (c_.rendered().count(u) && c_.audited().count(u) && !c_.sent_elsewhere(u)) {
    Json a = c_.audit(u);
    if (a.is_object()) A = std::move(a);
  }
  auto entry = std::make_shared<AxeEntry>();
  entry->url = u;
  // Read apart from the axe results, so the link counts are kept even where no "axe" object was
  // stored.
  if (auto links = A.find("link_names"); links != A.end() && links->is_object()) {
    entry->record.links = *links;
  }
  auto r = A.find("axe");
  if (r != A.end() && r->is_object()) {
    entry->record.results = *r;
    // Rules count as run only when results exist too; otherwise a missing result would be read as
    // a pass.
    auto rules = A.find("axe_rules");
    if (rules != A.end() && rules->is_array()) {
      for (const auto& id : *rules) {
        if (id.is_string()) entry->record.ran.insert(id.get<std::string>());
      }
    }
  }
  // Empty records are cached as well, which saves each later row on the page another look at the
  // audit.
  c_.page_cache[kAxeKey] = entry;
  return entry->record;
}

Judge Driver::by_axe(std::string rule, Judge markup, std::string css) {
  return [self = shared_from_this(), rule = std::move(rule), markup = std::move(markup),
          css = std::move(css)](const std::string& u, const Doc& d) -> Answer {
    const AxeRecord& rec = self->axe_of(u);
    // ran tells a rule that passed from one that was never run, as neither has a result. For
    // landmark-one-main, a result under that name is evidence, one under "landmark-one-main?" asks
    // for review, and neither means a pass.
    if (rec.ran.count(rule)) {
      if (rec.results.contains(rule)) return rule + " in Chrome: " + evidence(rec.results[rule]);
      if (rec.results.contains(rule + "?")) {
        return Answer::review(
            rule + " needs review (axe could not decide): " + evidence(rec.results[rule + "?"]));
      }
      return {};
    }
    Answer r = markup(u, d);
    // A non-empty css note says what a style sheet could change, so a flag from markup alone is
    // lowered to review. Verdicts from Chrome have returned before this point and keep their
    // strength.
    if (r.kind == Answer::Kind::flag && !css.empty()) {
      return Answer::review("review: " + r.evidence + " (" + css + ")");
    }
    return r;
  };
}

Judge Driver::shown_links(Judge markup) {
  return [self = shared_from_this(), markup = std::move(markup)](const std::string& u,
                                                                 const Doc& d) -> Answer {
    const Json& links = self->axe_of(u).links;
    // Null means the audit did not count links. An object without "unnamed" reads as 0 and passes.
    if (!links.is_object()) return markup(u, d);
    const auto n = links.value("unnamed", std::int64_t{0});
    if (n <= 0) return {};
    return std::to_string(n) + " links without discernible text, first <a>";
  };
}

Judge Driver::count(std::variant<std::string, Selector> xpath, Cond cond, Label label,
                    bool hidden) {
  std::optional<std::vector<Need>> need;
  // Worked out once when the row is built, and before xpath is moved into the closure below. A
  // Selector has no needs and runs on every page.
  if (auto* xp = std::get_if<std::string>(&xpath)) need = needs_of(*xp);
  return [self = shared_from_this(), xpath = std::move(xpath), cond = std::move(cond),
          label = std::move(label), hidden,
          need = std::move(need)](const std::string& u, const Doc& d) -> Answer {
    // Comes before V, so a page that cannot match costs no visibility index.
    if (need && !self->has(u, d, *need)) return {};
    auto vis = self->V(d);
    // A reference into *vis: for an uncached document the local vis is the only owner and must
    // outlive the loop.
    const Vis::Set& skip = hidden ? vis->dead : vis->hid;
    std::vector<Node> selected;
    if (auto* sel = std::get_if<Selector>(&xpath)) {
      selected = (*sel)(u, d);
    } else if (const auto& xp = std::get<std::string>(xpath); xp == ARIA_EL) {
      selected = *self->els(u, d, "aria", xp);
    } else {
      selected = d.root().xpath(xp);
    }
    const auto open = self->open_at_end(u, d);
    std::vector<Node> bad;
    for (Node e : selected) {
      // An element still open at the cut may have its text beyond it; judged here, a link cut
      // before its words would be reported as nameless.
      if (skip.count(e.raw()) || open->count(e.raw())) continue;
      if (cond(e, d)) bad.push_back(e);
    }
    if (bad.empty()) return {};
    // A label function sees the failing elements and can word the text by them. With three bad
    // links the answer is "3 links without discernible text, first <a>".
    std::string text = std::holds_alternative<LabelFn>(label) ? std::get<LabelFn>(label)(bad)
                                                              : std::get<std::string>(label);
    return std::to_string(bad.size()) + " " + text + ", first <" + bad.front().tag() + ">";
  };
}

// Elements with a listed role come first, then those extra adds, each group in document order. The
// first tag in count's evidence may therefore not be the earliest on the page.
Selector Driver::with_role(Words rs, std::string extra) {
  return [self = shared_from_this(), rs = std::move(rs), extra = std::move(extra)](
             const std::string& u, const Doc& d) {
    std::vector<Node> out;
    std::unordered_set<const void*> seen;
    for (Node e : *self->els(u, d, "role", "//*[@role]")) {
      if (rs.count(role_attr(e))) {
        out.push_back(e);
        seen.insert(e.raw());
      }
    }
    if (!extra.empty()) {
      for (Node e : d.root().xpath(extra)) {
        // insert reports whether the node is new, so a <meter role="meter"> found by both queries
        // is counted once.
        if (seen.insert(e.raw()).second) out.push_back(e);
      }
    }
    return out;
  };
}

std::string Driver::nm(Node e, const Doc& d, bool fc) {
  return name(e, *V(d), fc);
}

bool Driver::noname(Node e, const Doc& d) {
  return blank(nm(e, d));
}

// Leaves text content out of account: only referenced labels, aria-label and title count, and the
// latter two not when they are blank.
bool Driver::aria_named(Node e, const Doc& d) {
  return !labelled(e, *V(d)).empty() || !trim(e.get("aria-label")).empty() ||
         !trim(e.get("title")).empty();
}

}  // namespace zelto::checks::accessibility
