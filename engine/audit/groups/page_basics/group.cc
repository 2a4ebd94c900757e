// The on-page basics group: its tables, the shared wrappers and `run`,
// which makes the 44 outcomes in a fixed order (ON-045 before ON-041,
// ON-054 last) and stores three outcomes under two ids each.
#include <algorithm>

#include "core/text.h"
#include "crawl/stored_crawl/import_facts.h"
#include "page_basics.h"
#include "text_measures.h"

namespace zelto::checks::page_basics {

namespace {

// Keyed by outcome id. An outcome that run stores under two ids, such as ON-039 and ON-042, has an
// entry for each.
const Table EXPECT = {
    {"ON-036", "missing"},
    {"ON-035", "empty"},
    {"ON-037", "over 60"},
    {"ON-038", "under 30"},
    {"ON-027", "Multiple title"},
    {"ON-018", "missing"},
    {"ON-017", "empty"},
    {"ON-019", "over 155"},
    {"ON-020", "under 70"},
    {"ON-025", "Multiple meta"},
    {"ON-004", "missing"},
    {"ON-003", "empty"},
    {"ON-001", "Long <h1>"},
    {"ON-002", "very short"},
    {"ON-024", "Multiple <h1>"},
    {"ON-014", "missing alt"},
    {"ON-005", "Long <h2>"},
    {"ON-007", "<h2> tag is empty"},
    {"ON-008", "no <h2>"},
    {"ON-012", "missing or empty"},
    {"ON-013", "over 100"},
    {"ON-016", "Low Content"},
    {"ON-031", "Difficult"},
    {"ON-032", "Very Difficult"},
    {"ON-034", "are the same"},
    {"ON-039", "Lorem Ipsum"},
    {"ON-042", "Lorem Ipsum"},
    {"ON-040", "outside of head"},
    {"ON-041", "outside of head"},
    {"ON-045", "Outside <head>"},
    {"ON-046", "Outside <head>"},
    {"ON-043", "Alt Text in h1"},
    {"ON-048", "Open Graph"},
    {"ON-049", "text-to-HTML"},
    {"ON-050", "twitter:card"},
    {"ON-051", "Emoji"},
    {"ON-052", "cut off"},
    {"ON-053", "X Card"},
    {"ON-054", "repeats the H1"},
    {"CO-037", "Very long page"},
    {"CO-042", "plain punctuation"},
    {"ON-055", "og:url"},
    {"ON-056", "past year"},
    {"ON-057", "ended"},
};

const Table SEVERITY = {
    {"CO-037", "review"}, {"CO-042", "review"}, {"ON-008", "review"}, {"ON-043", "review"},
    {"ON-049", "review"}, {"ON-051", "review"}, {"ON-004", "review"}, {"ON-048", "review"},
    {"ON-056", "review"}, {"ON-057", "review"},
};

const std::string FLESCH_BASIS =
    "raw HTML in English (the Flesch formula is for English text; program text is not read)";
const std::string LISTING_NOTE =
    "; a page whose main text is mostly program text (a source listing) is not judged";

// Only the end of closed_by is compared, so it does not matter which element is named before
// "inside <noscript>".
bool noscript_end(const Scan& s) {
  return s.closed_by.ends_with("inside <noscript>");
}

// A head that ended inside a <noscript> gives no finding, the same exception outside_seo makes in
// the markup_outline group. When the scan knows what ended the head, the answer names it: "title
// element outside <head> (head ended by <div>)".
Outcome outside(Crawl& c, const PageList& pages, ElementTest pred, std::string label) {
  return check_scan(
      c, pages,
      [pred = std::move(pred), label = std::move(label)](const std::string&,
                                                         const Scan& s) -> Answer {
        if (!s.landed(pred).count("body")) return {};
        if (noscript_end(s)) return {};
        std::string e = label + " outside <head>";
        if (!s.closed_by.empty()) e += " (head ended by " + s.closed_by + ")";
        return e;
      },
      "raw HTML");
}

// The predicates share one Run through r, so what is set on it later reaches those already made.
// The order of the calls matters in two places: an outcome must be stored before find copies it to
// a second id, and the date must be set before the two dated checks run.
Results run(Crawl& c) {
  Results out;
  auto r = std::make_shared<Run>(c);
  // The crawl's own lists, shared by the runners rather than copied.
  const PageList& idx = c.indexable();
  const PageList& all = c.html();
  // Each call runs its check over the pages and stores the outcome at once, which is what lets the
  // later find calls succeed.
  auto doc = [&](const std::string& id, const PageList& pages, DocPredicate fn,
                 PageOptions o = {}) { store(out, id, check_pages(c, pages, std::move(fn), o)); };
  const PageOptions fields{"", true};

  doc("ON-036", idx, no_title(r), fields);
  doc("ON-035", idx, empty_title(r));
  doc("ON-037", idx, held_field(r, "title", long_title(r)), fields);
  doc("ON-038", idx, held_field(r, "title", short_title(r)), fields);
  doc("ON-027", all, many_titles(r));
  doc("ON-018", idx, no_desc(r), fields);
  doc("ON-017", idx, empty_desc(r));
  doc("ON-019", idx, held_field(r, "meta description", long_desc(r)), fields);
  doc("ON-020", idx, held_field(r, "meta description", short_desc(r)), fields);
  doc("ON-025", all, many_descs(r));
  doc("ON-004", idx, no_h1(r), {RAW_OR_RENDERED});
  doc("ON-003", all, shown(r, nameless_h1(r)), {RAW_OR_RENDERED});
  doc("ON-001", idx, held_field(r, "H1", long_h1(r)), fields);
  // held_field is outermost, so an import without H1s is answered before the inner checks run.
  // counted passes a missing document straight on.
  doc("ON-002", idx, held_field(r, "H1", counted(r, short_h1(r))),
      {"raw HTML" + UNSPACED_NOTE, true});
  doc("ON-024", idx, first_not_title(r));
  doc("ON-014", idx, no_alt(r));
  doc("ON-005", all, long_h2(r));
  doc("ON-007", all, shown(r, nameless_h2(r)), {RAW_OR_RENDERED});
  // shown must wrap counted: the document it picks is then used for both the word spacing test and
  // the check itself. The other way round, spacing would be judged on the raw page.
  doc("ON-008", idx, shown(r, counted(r, long_page_no_h2(r))), {WORDS_NEED + PROSE_NOTE});
  doc("ON-012", all, empty(r), {RAW_OR_RENDERED});
  doc("ON-013", all, long_alt(r));
  doc("ON-016", idx, shown(r, counted(r, low_content(r))), {WORDS_NEED + LISTING_NOTE});
  doc("ON-031", idx, english(r, band(r, 30, 50)), {FLESCH_BASIS});
  // Flesch scores can fall below zero, so the lower bound is set far down to take in very hard
  // text. The two bands meet at 30.
  doc("ON-032", idx, english(r, band(r, -1000, 30)), {FLESCH_BASIS});
  doc("ON-034", idx, same_title_desc(r));
  doc("ON-039", idx, lorem(r));
  store(out, "ON-042", *find(out, "ON-039"));
  store(out, "ON-040", outside(c, all, is_desc, "meta description"));
  store(out, "ON-045", *find(out, "ON-040"));
  store(out, "ON-041", outside(c, all, is_title, "title element"));
  store(out, "ON-046", *find(out, "ON-041"));
  doc("ON-043", all, alt_in_h1(r));
  doc("ON-048", idx, og_req(r));
  doc("ON-049", idx, counted(r, ratio(r)), {WORDS_NEED});
  doc("ON-050", idx, card(r));
  doc("ON-051", idx, emoji(r));
  doc("ON-052", idx, og_long(r));
  doc("ON-053", idx, x_long(r));
  doc("CO-037", idx, shown(r, counted(r, very_long(r))), {WORDS_NEED + PROSE_NOTE});
  doc("CO-042", idx, decor(r));
  doc("ON-055", all, og_url(r));
  // ended() reads now and past_year() reads Y through the shared Run, so both are filled before
  // those checks. A malformed ZELTO_TODAY throws here and leaves run without results.
  r->now = today();
  r->Y = static_cast<int>(r->now.year());
  doc("ON-056", all, past_year(r));
  doc("ON-057", all, ended(r));
  doc("ON-054", idx, desc_repeats_h1(r));
  return out;
}

const Group kGroup{EXPECT, SEVERITY, run};

}  // namespace

const std::string UNSPACED_NOTE =
    " (text written without spaces between words, such as Chinese or Thai, is not counted)";
const std::string RAW_OR_RENDERED =
    "raw HTML, or the rendered HTML when the crawl rendered the page";
// Strings in one file are initialised from top to bottom, so this must stay below the two it is
// built from.
const std::string WORDS_NEED = RAW_OR_RENDERED + UNSPACED_NOTE;
const std::string PROSE_NOTE = "; program text (code, listings and signatures) is not counted";

// Gives one value or none, in the same list form that heads() uses for a parsed page. A blank
// field counts as absent, and so does a key other than the three named here.
std::vector<std::string> stored_field(const Run& r, const std::string& u, const std::string& k) {
  const PageTexts& stored = r.c.page_texts(u);
  std::string v;
  if (k == "title") v = stored.title;
  if (k == "description") v = stored.description;
  if (k == "h1") v = stored.h1;
  v = strip(v);
  if (v.empty()) return {};
  return {v};
}

// Without a document, an import that does not hold the field can't be judged; running fn would
// take a column that was never imported for a field missing on the page. label is kept as a bare
// pointer and must outlive the predicate, as the string literals passed by run do.
DocPredicate held_field(RunPtr r, const char* label, DocPredicate fn) {
  return [r, label, fn = std::move(fn)](const std::string& u, const Doc* d) -> Answer {
    if (!d && is_import(r->c) && !import_holds(r->c, label)) return Answer::cant();
    return fn(u, d);
  };
}

Answer from_export(const Run& r, const std::string& u, const char* label, const char* missing) {
  if (!import_holds(r.c, label)) return Answer::cant();
  // The string_view makes this a comparison of text; comparing the char pointers would compare
  // addresses. A label other than "title" reads the description.
  return stored_field(r, u, std::string_view(label) == "title" ? "title" : "description").empty()
             ? Answer(missing)
             : Answer();
}

// Without a document the stored field gives at most one title, so several titles on a page can be
// seen only when it is parsed. The two functions below work the same way.
std::vector<std::string> titles_of(const Run& r, const std::string& u, const Doc* d) {
  return d ? heads(r.c, u, *d).titles : stored_field(r, u, "title");
}
std::vector<std::string> descriptions_of(const Run& r, const std::string& u, const Doc* d) {
  return d ? heads(r.c, u, *d).descs : stored_field(r, u, "description");
}
std::vector<std::string> h1s_of(const Run& r, const std::string& u, const Doc* d) {
  return d ? heads(r.c, u, *d).h1s : stored_field(r, u, "h1");
}

const Doc* seen(const Run& r, const std::string& u, const Doc* d) {
  auto rendered = r.c.rendered_here(u);
  return rendered ? rendered.get() : d;
}

// A null document stays null even when a rendered one exists, so fn still learns that it was given
// no page.
DocPredicate shown(RunPtr r, DocPredicate fn) {
  return [r, fn = std::move(fn)](const std::string& u, const Doc* d) {
    return fn(u, d ? seen(*r, u, d) : nullptr);
  };
}

// Text written without spaces would give a far too low word count, so the answer is that the page
// can't be judged. The whole page text is tested here, not just its main part.
DocPredicate counted(RunPtr r, DocPredicate fn) {
  return [r, fn = std::move(fn)](const std::string& u, const Doc* d) {
    if (d && page_text(r->c, u, *d, false).unspaced()) return Answer::cant();
    return fn(u, d);
  };
}

// A declared language comes first: "en-GB" goes on and "fr" stops at once. Only when none is
// declared is the text itself tested for English. Without a document the declared language is the
// only test.
DocPredicate english(RunPtr r, DocPredicate fn) {
  return [r, fn = std::move(fn)](const std::string& u, const Doc* d) {
    std::string lang = lower(strip(r->c.html_attr(u, "lang").value_or("")));
    if (!lang.empty() && !lang.starts_with("en")) return Answer::cant();
    if (!d) return fn(u, d);
    PageText& t = page_text(r->c, u, *d, false);
    if (t.unspaced()) return Answer::cant();
    if (lang.empty() && !t.english()) return Answer::cant();
    return fn(u, d);
  };
}

namespace {

// The page cache entry of key, made by make on first use. Keys name the
// page and which of its documents (raw or rendered) the value is of.
template <typename T, typename Make>
T& cached(Crawl& c, const std::string& u, const Doc& d, std::string_view what, Make make) {
  // The document's address tells the rendered page from the raw one, so each has its own entry,
  // such as "page_basics.heads|R|" followed by the page. Sharing one would hand a check the values
  // of the wrong document.
  auto rendered = c.rendered_here(u);
  std::string key = "page_basics." + std::string(what) + (rendered.get() == &d ? "|R|" : "|D|") + u;
  auto it = c.page_cache.find(key);
  if (it != c.page_cache.end()) {
    // The pointer form of any_cast gives null on a type mismatch instead of throwing; the value is
    // then made anew and replaces the entry.
    if (auto* p = std::any_cast<std::shared_ptr<T>>(&it->second)) return **p;
  }
  auto value = std::make_shared<T>(make());
  // The cache holds a shared pointer, so the returned reference stays good while the entry does,
  // even if the map moves its entries.
  c.page_cache[key] = value;
  return *value;
}

}  // namespace

// Worked out on first use and kept, since several wrappers ask about the same page. The namespace
// is spelled out because the member's own name would hide the free function.
bool PageText::unspaced() {
  if (!unspaced_) unspaced_ = page_basics::unspaced(text);
  return *unspaced_;
}

bool PageText::english() {
  if (!english_) english_ = english_text(text);
  return *english_;
}

std::optional<double> PageText::flesch() {
  if (!flesch_) flesch_ = page_basics::flesch(text);
  return *flesch_;
}

PageText& page_prose(Crawl& c, const std::string& u, const Doc& d) {
  return cached<PageText>(c, u, d, "prose", [&] {
    PageText t;
    t.text = main_prose(d);
    t.words = word_count(t.text);
    return t;
  });
}

// Both counts come from the same document: the words of its main prose against those of its whole
// main text, program text included.
bool mostly_code(Crawl& c, const std::string& u, const Doc& d) {
  return mostly_program_text(page_prose(c, u, d).words, page_text(c, u, d, true).words);
}

PageText& page_text(Crawl& c, const std::string& u, const Doc& d, bool main_only) {
  // main_only goes into the cache key, so the main text and the whole text of a page never replace
  // each other.
  return cached<PageText>(c, u, d, main_only ? "main" : "whole", [&] {
    PageText t;
    t.text = body_text(d, main_only);
    t.words = word_count(t.text);
    return t;
  });
}

const Heads& heads(Crawl& c, const std::string& u, const Doc& d) {
  return cached<Heads>(c, u, d, "heads", [&] {
    Heads h;
    h.titles = titles(d);
    h.h1s = h1s(d);
    for (const auto& el : d.root().iter()) {
      std::string tag = el.tag();
      if (tag == "h1") h.h1.push_back(el);
      if (tag == "h2") h.h2.push_back(el);
      if (tag == "img") h.img.push_back(el);
    }
    // A meta with both attributes is entered in both maps. Names are trimmed and lowercased, and
    // repeated ones gather their contents in document order, so duplicates stay visible to the
    // checks.
    for (const auto& m : d.root().xpath("//meta[@name or @property]")) {
      if (m.has_attr("name"))
        h.names[ascii_lower(strip(m.get("name")))].push_back(m.get("content"));
      if (m.has_attr("property")) {
        h.props[ascii_lower(strip(m.get("property")))].push_back(m.get("content"));
      }
    }
    // Has to follow the loop, because meta() reads the names it fills.
    h.descs = h.meta("description");
    return h;
  });
}

// The name is lowercased to match the stored keys but not trimmed. An unknown name gives the
// static empty list, so the reference returned is valid either way.
const std::vector<std::string>& Heads::meta(const std::string& name) const {
  static const std::vector<std::string> kNone;
  auto it = names.find(ascii_lower(name));
  return it == names.end() ? kNone : it->second;
}

const std::vector<std::string>& Heads::prop(const std::string& property) const {
  static const std::vector<std::string> kNone;
  auto it = props.find(ascii_lower(property));
  return it == props.end() ? kNone : it->second;
}

// Counts code points, not bytes, so "é" as a single code point is 1 although UTF-8 stores it in
// two bytes.
std::size_t length(std::string_view s) {
  return code_points(s);
}

// Cutting the UTF-32 form keeps a multi-byte character whole: "naïve" cut to 3 gives "naï".
std::string cut(std::string_view s, std::size_t n) {
  std::u32string t = to_u32(s);
  if (t.size() <= n) return std::string(s);
  return from_u32(std::u32string_view(t).substr(0, n));
}

// Adds a plain "s" for all counts but 1, so zero gives "0 words"; the noun has to form its plural
// that way.
std::string count_of(std::size_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

// Joining the split words also drops whitespace at both ends; text of whitespace alone becomes
// empty.
std::string collapse(std::string_view s) {
  std::string out;
  for (const auto& w : split_whitespace(s)) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

}  // namespace zelto::checks::page_basics

// kGroup sits in an unnamed namespace, so its qualified name can be used only within this file.
ZELTO_CHECK_GROUP(zelto::checks::page_basics::kGroup)
