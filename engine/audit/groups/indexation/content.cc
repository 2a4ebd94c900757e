// What a served page should never show: a "not found" title on a 200 page,
// server error and debug output, unfilled template code; and HTML pages or
// scripts and style sheets past the 2 MB a search engine reads.
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>

#include <string.h>

#include <algorithm>
#include <map>

#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "frame.h"
#include "tables.h"
#include "tokens.h"

namespace zelto::checks::indexation {

namespace {

// Elements whose text is no shown page text (code and signature markup
// neither: code_markup).
const std::vector<std::string_view> QUOTED = {"script", "style", "textarea", "template",
                                              "noscript"};
const std::vector<std::string_view> PROSE = {
    "script", "style",      "textarea", "template", "noscript", "h1",      "h2",    "h3",
    "h4",     "h5",         "h6",       "p",        "li",       "a",       "title", "blockquote",
    "q",      "figcaption", "dt",       "dd",       "caption",  "summary", "label", "button"};
// What a script prints for an object turned into text: a plain object's
// "[object Object]", an element's "[object HTMLDivElement]".
const Regex OBJECT("\\[object [A-Z][A-Za-z]*\\]");
// Leftover values as a program prints them: "NULL" and "Null" are how a
// page's own sentences name the value, never what a template leaves.
const std::set<std::string, std::less<>> BARE = {"undefined", "null",  "NaN",
                                                 "TODO",      "FIXME", "TBD"};
// From "Stack trace:" on: the words that let a page past the debug pre-filter.
const std::vector<std::string_view> DEBUG_MARKS = {
    "Stack trace:", "Traceback (most recent", "Uncaught ", "SQLSTATE[", "SQL syntax", "OLE DB",
    "ORA-"};
constexpr std::size_t kSerialised = 200000;
constexpr auto kCut = static_cast<std::int64_t>(kPageLimit);

std::string joined_texts(const std::vector<std::string>& parts, std::string_view sep) {
  std::size_t size = 0;
  for (const auto& p : parts) size += p.size() + sep.size();
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}

// The markup of the root element, at most its first kSerialised characters.
std::string serialised(const Doc& d) {
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) return "";
  htmlNodeDump(buf, d.raw(), d.root().raw());
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
  xmlBufferFree(buf);
  return cut(out, kSerialised);
}

std::string grouped(std::int64_t n) {
  std::string s = std::to_string(n), out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i && (s.size() - i) % 3 == 0) out += ',';
    out += s[i];
  }
  return out;
}

const Regex TAIL_COMMENT(R"(<!--.*?(-->|$))", Regex::DOTALL);
const Regex TAIL_CODE(R"(<(script|style)\b.*?(</\1\s*>|$))", Regex::IGNORECASE | Regex::DOTALL);
const std::vector<std::pair<std::string, Regex>> PAST_CUT = {
    {"links", Regex(R"(<a\b[^>]*\bhref)", Regex::IGNORECASE)},
    {"the canonical", Regex(R"(<link\b[^>]*rel=["']?\s*canonical)", Regex::IGNORECASE)},
    {"structured data", Regex(R"(application/ld\+json)", Regex::IGNORECASE)},
};

// Whether an element's text is left out of a page's text: one of `names`,
// or code and signature markup.
bool left_out(const xmlNode* n, const std::vector<std::string_view>& names) {
  std::string_view name(reinterpret_cast<const char*>(n->name));
  return std::find(names.begin(), names.end(), name) != names.end() || code_markup(n);
}

// The text below `top`, leaving out what left_out says (and `top` itself
// when it is such an element).
std::string text_below(const xmlNode* top, const std::vector<std::string_view>& names) {
  std::string out;
  walk(
      top,
      [&](const xmlNode* n) {
        if (text_node(n) && n->content != nullptr) out += reinterpret_cast<const char*>(n->content);
        return n->type == XML_ELEMENT_NODE && !left_out(n, names);
      },
      [](const xmlNode*) {});
  return out;
}

}  // namespace

std::string shown_text(const Doc& d, bool prose) {
  const xmlNode* top = d.root().raw();
  return top == nullptr ? "" : text_below(top, prose ? PROSE : QUOTED);
}

Answer soft404(const Doc& d) {
  auto parts = d.root().xpath_strings(std::string(TITLE) + "//text() | //h1//text()");
  auto m = SOFT404.search(joined_texts(parts, " "));
  if (!m) return {};
  return "phrase \"" + m->group() + "\" in the title or H1 of a 200 page";
}

Answer debug_output(const Doc* d) {
  if (!d) return {};
  std::string t = d->root().text_content();
  bool maybe = t.find(".php on line") != std::string::npos ||
               std::any_of(DEBUG_MARKS.begin(), DEBUG_MARKS.end(),
                           [&](std::string_view w) { return t.find(w) != std::string::npos; });
  if (!maybe) return {};
  std::optional<Match> hit;
  if (DEBUG.test(t)) hit = DEBUG.search(shown_text(*d, false));
  if (!hit && DEBUG_CODES.test(t)) hit = DEBUG_CODES.search(shown_text(*d, true));
  if (!hit) return {};
  return "server error or debug output: " + cut(collapse_whitespace(hit->group()), 120);
}

bool has_child_element(const Node& el) {
  for (xmlNode* n = el.raw()->children; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) return true;
  }
  return false;
}

// "${name}" is also how shell, CMake and JavaScript write a variable,
// which documentation names in its sentences (add_definitions(${FLAGS})):
// it is a leftover only as the whole text of an element.
bool shell_style(std::string_view token) {
  return token.starts_with("${");
}

// The elements a leftover value stands alone in, and whose text is one
// run of the page's text: a sentence, a list item, a cell.
const std::set<std::string, std::less<>> RUNS = {
    "p",      "li",     "dd",         "dt",      "td",      "th",         "h1",      "h2",
    "h3",     "h4",     "h5",         "h6",      "caption", "figcaption", "summary", "label",
    "button", "option", "div",        "section", "article", "main",       "aside",   "header",
    "footer", "nav",    "blockquote", "title",   "body"};

bool tag_among(const xmlNode* n, const std::set<std::string, std::less<>>& names) {
  return n->type == XML_ELEMENT_NODE && n->name != nullptr &&
         names.count(std::string_view(reinterpret_cast<const char*>(n->name)));
}

// The elements a writer sets a word of a sentence in: emphasis, a term, a
// citation, a link ("returns <b>null</b> when"). Written with a class they
// are a template's slot as much as a span is (<b class="price">).
const std::set<std::string, std::less<>> WRITERS_WORDS = {
    "a", "b", "strong", "em", "i", "u", "mark", "cite", "dfn", "abbr", "q", "s"};

// The run of text n stands in: its nearest RUNS element (n itself when it
// is one), or the root.
const xmlNode* run_of(const xmlNode* n) {
  const xmlNode* at = n;
  for (; at->parent != nullptr && at->parent->type == XML_ELEMENT_NODE; at = at->parent) {
    if (tag_among(at, RUNS)) return at;
  }
  return at;
}

const Regex WORD_BEFORE("[\\p{L}\\p{N}]\\s*$");
const Regex WORD_AFTER("^\\s*[\\p{L}\\p{N}]");
// What follows a word that ends its sentence: the sentence's mark or the
// run's end.
const Regex SENTENCE_END("^\\s*(?:[.!?\\x{2026}]|$)");

// The marks a writer opens and closes a quotation with: “…”, ‘…’, "…",
// '…', «…».
const Regex OPENS_QUOTE("[\"'\\x{201C}\\x{2018}\\x{AB}]\\s*$");
const Regex CLOSES_QUOTE("^\\s*[\"'\\x{201D}\\x{2019}\\x{BB}]");

// Whether what stands between before and after is quoted: a writer quoting
// what a program prints ("Printing it gives “[object Object]”.").
bool quoted_between(std::string_view before, std::string_view after) {
  return OPENS_QUOTE.test(before) && CLOSES_QUOTE.test(after);
}

// The text below top before el and after it, quoted text left out.
struct Around {
  std::string before, after;
};

Around text_around(const xmlNode* top, const xmlNode* el) {
  Around out;
  bool past = false;
  walk(
      top,
      [&](const xmlNode* n) {
        if (n == el) {
          past = true;
          return false;
        }
        if (text_node(n) && n->content != nullptr)
          (past ? out.after : out.before) += reinterpret_cast<const char*>(n->content);
        return n->type == XML_ELEMENT_NODE && !left_out(n, QUOTED);
      },
      [](const xmlNode*) {});
  return out;
}

// Where el stands in its run of text: a word written right before it,
// right after it, the sentence ending with it, or between a quotation's
// marks.
struct Place {
  bool word_before = false;
  bool word_after = false;
  bool ends_sentence = false;
  bool quoted = false;
};

Place place_in_run(const xmlNode* el) {
  const Around at = text_around(run_of(el), el);
  return {WORD_BEFORE.test(at.before), WORD_AFTER.test(at.after), SENTENCE_END.test(at.after),
          quoted_between(at.before, at.after)};
}

// Parts of a class word that say its block holds a signature or a
// declaration (TypeDoc's "tsd-signature", "tsd-signature-type", pdoc's
// "return-annotation").
const std::set<std::string, std::less<>> SIGNATURE_PARTS = {
    "signature", "signatures", "sig",         "typesig",   "typeparam", "typeparams",
    "typedef",   "decl",       "declaration", "prototype", "annotation"};
// The other parts a generator writes beside a signature's part ("tsd",
// "kind", "call" of TypeDoc's "tsd-kind-call-signature"): a class word made
// of these and a signature's part names a program's signature, while one
// with a word of its own beside it is a shop's ("signature-bakes", a
// bakery's signature loaves).
const std::set<std::string, std::less<>> SIGNATURE_COMPANIONS = {
    "tsd", "kind", "call", "construct", "constructor", "method", "function", "fn", "member",
    "keyword", "symbol", "name", "index", "accessor", "get", "set", "class", "interface", "api",
    "doc", "code", "src", "first", "overload", "generic", "list", "item", "head", "title", "block",
    "inline", "text",
    // The parts of a page's layout a generator sets a signature's block
    // with ("signature-wrapper", "member-signature-content").
    "wrapper", "wrap", "content", "contents", "container", "body", "inner", "outer", "group",
    "line", "lines", "row", "details"};
// The parts beside which "type" names a program's type (JSDoc's
// "param-type", a "return-type", TypeDoc's "tsd-kind-type"); beside
// another ("product-type") it is a shop's field.
const std::set<std::string, std::less<>> TYPE_COMPANIONS = {
    "type",  "types", "param",  "params", "return",   "returns", "arg", "args",
    "value", "field", "member", "prop",   "property", "attr",    "tsd", "kind"};
// What a type expression writes right before or after a value: a union's
// "|" ("string | null"), a type argument's "<" and ">" ("Promise<undefined>"),
// an annotation's ":" ("): undefined"), a list's "," and brackets, a
// function type's "=>".
const Regex TYPE_MARK_BEFORE("[|&<>:,(\\[]\\s*$");
const Regex TYPE_MARK_AFTER("^\\s*[|&>,)\\[\\]]");
// The elements that hold a page's parts: a class word of theirs names the
// page's kind ("type-page"), not a block of a type.
const std::set<std::string, std::less<>> PAGE_HOLDERS = {"html", "body", "main", "article",
                                                         "section"};

// What a class word says of its element's text: a field's kind in a
// word a shop uses too ("type" alone), a program's type ("param-type"),
// a signature.
enum class Says { nothing, kind, type, signature };

// A class word saying its element holds a signature (a signature's part
// among only a generator's parts and a type's), a type (a type's part
// beside a program's part), or a kind ("type" alone).
Says type_word(std::string_view word) {
  const auto parts = class_word_parts(word);
  bool type = false, signature = false, companions = true, generators = true;
  for (const auto& part : parts) {
    const bool sig = SIGNATURE_PARTS.count(part) > 0;
    signature = signature || sig;
    type = type || part == "type" || part == "types";
    companions = companions && TYPE_COMPANIONS.count(part);
    generators =
        generators && (sig || TYPE_COMPANIONS.count(part) || SIGNATURE_COMPANIONS.count(part));
  }
  if (signature && generators) return Says::signature;
  if (!type || !companions) return Says::nothing;
  return parts.size() == 1 ? Says::kind : Says::type;
}

Says says_type(const xmlNode* n) {
  auto cls = Node(const_cast<xmlNode*>(n)).attr("class");
  if (!cls) return Says::nothing;
  Says most = Says::nothing;
  for (const auto& w : split_whitespace(*cls)) most = std::max(most, type_word(w));
  return most;
}

// Text a shop sets as code for its customer to type: capitals with a
// digit, or four capitals or more ("TEA10", "SAVE-20", "FREESHIP").
const Regex SHOP_CODE("(?:(?=[A-Z-]*[0-9])[A-Z0-9]+|[A-Z]{4,}[A-Z0-9]*)(?:-[A-Z0-9]+)*");

// Whether n, program text, holds only what a shop's code is written as.
bool holds_shop_code(const xmlNode* n) {
  if (element_named(n, "pre")) return false;
  return SHOP_CODE.fullmatch(strip(Node(const_cast<xmlNode*>(n)).text_content())).has_value();
}

// A price as a shop's row writes it: "$19.99", "19,99 \u20ac", "12 GBP",
// "CHF 6.50".
const Regex PRICE(
    "[$\\x{20AC}\\x{A3}\\x{A5}\\x{20B9}]\\s?\\d|\\b(?:USD|EUR|GBP|CHF|JPY|CAD|AUD)\\s?\\d|"
    "\\d\\s?(?:[$\\x{20AC}\\x{A3}\\x{A5}\\x{20B9}]|(?:USD|EUR|GBP|CHF|JPY|CAD|AUD)\\b)");
// The words of a shop's basket in its shown text.
const Regex BASKET(
    "\\b(?:baskets?|(?:shopping|your) (?:cart|bag)|add(?:ed)? to (?:cart|bag)|(?:at|to) "
    "checkout)\\b",
    Regex::IGNORECASE);
// Product markup: schema.org's types of what is sold, as microdata names
// them or as JSON-LD writes them.
const Regex SOLD_TYPE("schema\\.org/(?:Product|Offer|AggregateOffer)\\b");
const Regex SOLD_LD("\"@type\"\\s*:\\s*\"(?:Product|Offer|AggregateOffer)\"");

// The folder a shop's basket stands at: the site's own "/cart/", "/basket"
// or "/checkout", or one under a language's folder ("/en-gb/cart/"). A
// manual's chapter of that name lies deeper ("/docs/cart/").
const Regex BASKET_PATH(
    "^(?:[a-z][a-z0-9+.-]*:)?(?://[^/?#]*)?/?(?:[a-z]{2}(?:[-_][a-z]{2})?/)?"
    "(?:cart|basket|checkout)/?(?:[?#]|$)",
    Regex::IGNORECASE);

// Whether n is product markup or a shop's basket: a microdata item of a
// product or an offer, a price's property, Open Graph's product kind,
// JSON-LD of a product, a link to the basket ("<a href=/cart/>Cart</a>").
bool product_markup(const xmlNode* n) {
  if (n->type != XML_ELEMENT_NODE || n->properties == nullptr) return false;
  const Node el(const_cast<xmlNode*>(n));
  if (element_named(n, "a")) {
    auto href = el.attr("href");
    return href && BASKET_PATH.test(strip(*href));
  }
  if (auto t = el.attr("itemtype"); t && SOLD_TYPE.test(*t)) return true;
  if (auto p = el.attr("itemprop"); p && ascii_lower(strip(*p)) == "price") return true;
  if (auto p = el.attr("property"); p && ascii_lower(strip(*p)) == "og:type") {
    return ascii_lower(strip(el.attr("content").value_or(""))).starts_with("product");
  }
  if (element_named(n, "script")) {
    auto t = el.attr("type");
    return t && ascii_lower(strip(*t)) == "application/ld+json" && SOLD_LD.test(el.text_content());
  }
  return false;
}

// The signs that tell a shop's page: a price, its basket's words or a link
// to it, a coupon holding a digit set as code ("TEA10"). One alone is as
// often a manual's (an example's price, a "basket" of items, a constant);
// two prices are two signs. Product markup says so by itself.
constexpr std::size_t kShopSigns = 2;

// A coupon as a shop writes it for its customer, capitals with a digit
// ("TEA10", "SPRING-20"), set as code.
bool numbered_coupon(const xmlNode* n) {
  if (!code_markup(n) || !holds_shop_code(n)) return false;
  const std::string t = Node(const_cast<xmlNode*>(n)).text_content();
  return std::any_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// What the page is, read once for the first value that asks: a shop's
// (kShopSigns of its signs) or a program's documentation (program
// text outside a shop's codes), whose sentences name its values. Capitals
// in <code> are a shop's coupons on a shop's page ("Use <code>TEA10</code>
// at checkout.") however many it shows, and a manual's constants on any
// other ("stops on <code>SIGTERM</code> and on <code>SIGKILL</code>").
class PageReading {
 public:
  explicit PageReading(const Doc& d) : d_(d) {}

  bool shop() {
    if (!shop_) {
      shop_ = false;
      if (d_.root().raw() != nullptr) {
        const std::string shown = shown_text(d_, false);
        const std::size_t prices = std::min<std::size_t>(PRICE.findall(shown).size(), kShopSigns);
        const std::size_t signs =
            prices + (BASKET.test(shown) ? 1 : 0) +
            (find_element_below(d_.root().raw(), numbered_coupon) ? 1 : 0) +
            (find_element_below(d_.root().raw(), product_markup) ? kShopSigns : 0);
        shop_ = signs >= kShopSigns;
      }
    }
    return *shop_;
  }

  // Whether n, program text, is a shop's code for its customer.
  bool coupon(const xmlNode* n) { return holds_shop_code(n) && shop(); }

  // Whether the tree below top writes program text other than coupons.
  bool program_text_below(const xmlNode* top) {
    return find_element_below(top, [&](const xmlNode* n) { return code_markup(n) && !coupon(n); });
  }

  bool documents_a_program() {
    if (!program_) program_ = d_.root().raw() != nullptr && program_text_below(d_.root().raw());
    return *program_;
  }

 private:
  const Doc& d_;
  std::optional<bool> shop_;
  std::optional<bool> program_;
};

// Whether el stands in a type expression: inside a block whose class says
// it holds a signature (its own or one around it), whatever stands beside
// it there ("<span class=tsd-signature-symbol>?</span> <span
// class=tsd-signature-type>undefined</span> extends", "Args extends
// undefined | Shape = <span class=tsd-signature-type>undefined</span>",
// "<h4 class=tsd-returns-title>Returns <span class=tsd-signature-type>
// undefined</span></h4>"); or inside a block whose class says it holds a
// type (or, on a page documenting a program, a kind), with a type's mark
// written right beside it in that block's run of text ("<td
// class=type><span class=param-type>string</span> | <span
// class=param-type>null</span>"). A shop's "product-type" field, a
// bakery's "signature-bakes" and its "Bread type: <span class=type>" say
// no type of a program's.
bool in_type_expression(const xmlNode* el, PageReading& page) {
  const xmlNode* block = nullptr;
  bool kind_only = true;
  for (const xmlNode* at = el; at != nullptr && at->type == XML_ELEMENT_NODE; at = at->parent) {
    if (tag_among(at, PAGE_HOLDERS)) break;
    if (at->properties == nullptr) continue;
    const Says says = says_type(at);
    if (says == Says::signature) return true;
    if (says == Says::nothing) continue;
    block = at;
    kind_only = kind_only && says == Says::kind;
  }
  if (block == nullptr || (kind_only && !page.documents_a_program())) return false;
  const Around around = text_around(run_of(block), el);
  return TYPE_MARK_BEFORE.test(around.before) || TYPE_MARK_AFTER.test(around.after);
}

// Whether value is an object a script printed as text, whole.
bool printed_object(std::string_view value) {
  return OBJECT.fullmatch(value).has_value();
}

// Values only a program prints, never a word of English: "NaN" and
// "[object Object]" ("undefined" and "null" are words of prose too).
bool printed_only(std::string_view value) {
  return value == "NaN" || printed_object(value);
}

// Whether el, an inline element of a sentence, holds a word the writer
// set there, not a value a template filled in: a bare emphasis, a term or
// a link within a clause, a word written right before or right after it
// ("returns <b>null</b> when", "<b>undefined</b> is not a function"), or
// quoted in a program's documentation ("gives “<i>[object Object]</i>”").
// One set apart by marks on both sides ("Welcome back,
// <strong>undefined</strong>!", "Price: <b>null</b>") stands in a
// template's slot; so does one ending a sentence of a page that documents
// no program, a shop's or a letter's, where no writer names a program's
// value ("Your order number is <b>null</b>.", a coupon in <code> beside
// it), unless its own run of text writes program text; and a value only a
// program prints on a page that documents no program, wherever it stands
// ("Rated <b>NaN</b> out of 5"). A manual's sentence ending in the value
// is its writer's, its paragraph holding code or not ("If the buffers
// overlap, the behaviour is <em>undefined</em>.").
bool writers_word(const xmlNode* el, PageReading& page) {
  if (!tag_among(el, WRITERS_WORDS)) return false;
  if (!element_named(el, "a") &&
      xmlHasProp(el, reinterpret_cast<const xmlChar*>("class")) != nullptr)
    return false;
  if (printed_only(strip(Node(const_cast<xmlNode*>(el)).text())) && !page.documents_a_program())
    return false;
  const Place at = place_in_run(el);
  if (at.word_after || (at.quoted && page.documents_a_program())) return true;
  return at.word_before &&
         !(at.ends_sentence && !page.program_text_below(run_of(el)) && !page.documents_a_program());
}

// The text below el outside quoted text and program text, white space runs
// made one blank.
std::string run_text(const xmlNode* el) {
  return collapse_whitespace(text_below(el, QUOTED));
}

// The name of the static page an address leads to, as a generator writes
// one page a member: its last path segment without its extension
// ("functions/mod.null.html" gives "mod.null"); empty for an address
// without a page file's extension, a route a template builds ("/p/undefined").
std::string_view page_file_named(std::string_view href) {
  href = href.substr(0, href.find_first_of("?#"));
  const std::size_t slash = href.find_last_of('/');
  if (slash != std::string_view::npos) href.remove_prefix(slash + 1);
  for (std::string_view ext : {".html", ".htm", ".xhtml"}) {
    if (href.ends_with(ext)) return href.substr(0, href.size() - ext.size());
  }
  return {};
}

// A link to a named place of a page names what stands there: an index's
// entry ("NaN" linking to functions.html#index-2), a cross-reference; so
// does a link to a page file named after the value, a reference's page of
// a member of that name ("null" linking to variables/null.html or
// functions/mod.null.html).
// A shop's link to a product page named after the value is the template's
// route built on the leftover ("/products/undefined.html"), no member's.
bool names_a_place(const xmlNode* n, std::string_view value, PageReading& reading) {
  for (const xmlNode* at = n; at != nullptr && at->type == XML_ELEMENT_NODE; at = at->parent) {
    if (!element_named(at, "a")) continue;
    auto href = Node(const_cast<xmlNode*>(at)).attr("href");
    if (!href) return false;
    const std::string target = strip(*href);
    const auto hash = target.find('#');
    if (hash != std::string::npos && hash + 1 < target.size()) return true;
    const std::string_view page = page_file_named(target);
    const bool named = page == value || (page.size() > value.size() && page.ends_with(value) &&
                                         page[page.size() - value.size() - 1] == '.');
    return named && !reading.shop();
  }
  return false;
}

// Whether run, the run of text a value stands in, also holds a link that
// names a member of the same name: a reference's line of a name
// re-exported under another ("<span>null</span> → <a
// href=null.html>null</a>") names that member in each of its parts.
bool links_its_member(const xmlNode* run, std::string_view value, PageReading& reading) {
  return find_element_below(run, [&](const xmlNode* n) {
    return element_named(n, "a") && strip(Node(const_cast<xmlNode*>(n)).text_content()) == value &&
           names_a_place(n, value, reading);
  });
}

// Whether anchor, an id or an anchor's name, names a member called name
// (lower case): "TODO", "mod.TODO" and "c-todo" do; "todo-2" and "mytodo"
// do not.
bool anchor_names(std::string_view anchor, std::string_view name) {
  const std::string a = ascii_lower(strip(anchor));
  if (a == name) return true;
  if (a.size() <= name.size() || !a.ends_with(name)) return false;
  const char before = a[a.size() - name.size() - 1];
  return before == '.' || before == ':' || before == '-' || before == '_';
}

// Whether the empty anchors written just before el (<a name="mod.TODO"></a>
// <a name="TODO"></a>, as older generators mark a member) name value.
bool named_just_before(const xmlNode* el, std::string_view name) {
  for (const xmlNode* n = el->prev; n != nullptr; n = n->prev) {
    if (n->type == XML_TEXT_NODE && strip(Node(const_cast<xmlNode*>(n)).text_content()).empty())
      continue;
    if (n->type != XML_ELEMENT_NODE || !element_named(n, "a")) return false;
    const Node a(const_cast<xmlNode*>(n));
    auto anchor = a.attr("name");
    if (!anchor || a.attr("href") || !strip(a.text_content()).empty()) return false;
    if (anchor_names(*anchor, name)) return true;
  }
  return false;
}

// Whether an element from el up to the page's parts carries an id naming
// a member called value, or stands just behind an anchor of that name: a
// reference's anchor of a constant, a function or a section of that name
// ("id=mod.TODO", "id=todo", "<a name=TODO></a>"), which a template's
// leftover does not set.
bool anchors_its_name(const xmlNode* el, std::string_view value) {
  const std::string name = ascii_lower(value);
  for (const xmlNode* at = el; at != nullptr && at->type == XML_ELEMENT_NODE; at = at->parent) {
    if (tag_among(at, PAGE_HOLDERS)) break;
    auto id = Node(const_cast<xmlNode*>(at)).attr("id");
    if ((id && anchor_names(*id, name)) || named_just_before(at, name)) return true;
  }
  return false;
}

// The headings of a page's sections.
const std::set<std::string, std::less<>> SECTION_HEADINGS = {"h2", "h3", "h4", "h5", "h6"};

// Whether el, a heading whose whole text is the value, heads a section of
// a page documenting a program, the section's words after it: a
// docstring's part headed "TODO" (<h3>TODO</h3><p>Read the rest lazily
// when…</p>).
bool heads_a_section(const xmlNode* el, PageReading& page) {
  const xmlNode* heading = el;
  while (heading != nullptr && heading->type == XML_ELEMENT_NODE &&
         !tag_among(heading, SECTION_HEADINGS)) {
    if (tag_among(heading, PAGE_HOLDERS)) return false;
    heading = heading->parent;
  }
  if (heading == nullptr || heading->type != XML_ELEMENT_NODE) return false;
  if (!page.documents_a_program()) return false;
  for (const xmlNode* n = heading->next; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    return word_count(run_text(n)) >= 3;
  }
  return false;
}

// The table cell n stands in, if any.
const xmlNode* cell_of(const xmlNode* n) {
  for (const xmlNode* at = n; at != nullptr && at->type == XML_ELEMENT_NODE; at = at->parent) {
    if (element_named(at, "td") || element_named(at, "th")) return at;
  }
  return nullptr;
}

// Whether n is the first cell of a row whose other cells describe it in
// words (a codec table's "undefined" beside "Raise an exception for all
// conversions"): the cell names the row's subject. A row that prices what
// it names is a shop's, its first cell the product's name a template left
// unfilled ("undefined" beside "In stock, ships in two days" and "$19.99").
bool names_its_row(const xmlNode* cell) {
  if (cell == nullptr) return false;
  for (const xmlNode* b = cell->prev; b != nullptr; b = b->prev) {
    if (element_named(b, "td") || element_named(b, "th")) return false;
  }
  bool described = false;
  for (const xmlNode* a = cell->next; a != nullptr; a = a->next) {
    if (!element_named(a, "td") && !element_named(a, "th")) continue;
    const std::string t = run_text(a);
    if (PRICE.test(t)) return false;
    described = described || word_count(t) >= 3;
  }
  return described;
}

// Whether term, a dt whose whole text is the value or that opens with the
// value and goes on with its argument, heads an entry whose description
// says in words what the value means: an option list documenting it
// ("<dt><b>undefined</b></dt><dd>The property has no value yet.</dd>",
// "<dt><strong>undefined</strong>(<var>+Action</var>)</dt><dd>Define how
// to handle…</dd>"). A value standing for a term's description is no
// entry's subject.
bool names_its_entry(const xmlNode* term) {
  if (!element_named(term, "dt")) return false;
  for (const xmlNode* n = term->next; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    return element_named(n, "dd") && word_count(run_text(n)) >= 3;
  }
  return false;
}

// The element or text after n within its parent, white space passed over.
const xmlNode* next_written(const xmlNode* n) {
  for (const xmlNode* k = n->next; k != nullptr; k = k->next) {
    if (k->type == XML_ELEMENT_NODE) return k;
    if (text_node(k) && k->content != nullptr &&
        !strip(reinterpret_cast<const char*>(k->content)).empty())
      return k;
  }
  return nullptr;
}

// What opens an argument written after a term's name: "(", "[", "=".
const Regex ARGUMENT_OPENS("^\\s*[(\\[=]");

// Whether el, holding value, opens term, a dt, and the term goes on with
// an argument: a bracket or program text right after the value
// ("<dt><strong>undefined</strong>(<var>+Action</var>)</dt>",
// "<dt><b>null</b> <var>x</var></dt>").
bool opens_with_argument(const xmlNode* el, const xmlNode* term, std::string_view value) {
  if (!element_named(term, "dt")) return false;
  const std::string whole = strip(Node(const_cast<xmlNode*>(term)).text_content());
  if (!whole.starts_with(value) || whole.size() == value.size()) return false;
  if (ARGUMENT_OPENS.test(std::string_view(whole).substr(value.size()))) return true;
  const xmlNode* at = el;
  while (at->parent != nullptr && at->parent != term && next_written(at) == nullptr)
    at = at->parent;
  const xmlNode* after = next_written(at);
  return after != nullptr && code_markup(after);
}

// Whether the page writes value as a word of one of its sentences (a run
// of at least three words outside program text: "could not be a JSON
// null, boolean"): the page talks about the value, and where it stands
// alone (a conversion table's cell) it names it too.
bool said_in_sentence(const Doc& d, const std::string& value, PageReading& page) {
  const Regex word("(?<!\\w)" + regex_escape(value) + "(?!\\w)");
  bool said = false;
  std::set<const xmlNode*> read;
  walk(
      d,
      [&](const xmlNode* n) {
        if (said) return false;
        // A text that is the value alone, in a template's slot, is the
        // leftover itself, not a sentence that talks about it.
        if (text_node(n) && n->content != nullptr &&
            std::string_view(reinterpret_cast<const char*>(n->content)).find(value) !=
                std::string_view::npos &&
            !(strip(reinterpret_cast<const char*>(n->content)) == value && n->parent != nullptr &&
              !writers_word(n->parent, page) && run_of(n->parent) != n->parent)) {
          const xmlNode* run = run_of(n);
          if (read.insert(run).second) {
            const std::string t = run_text(run);
            said = word.test(t) && word_count(t) >= 3;
          }
        }
        return n->type == XML_ELEMENT_NODE && n->name != nullptr && !left_out(n, QUOTED);
      },
      [](const xmlNode*) {});
  return said;
}

// The first element, outside code and signature markup, with no child
// element whose whole text is a "${name}" token, or a leftover value that
// stands alone in its run of text (a list item, a whole cell) or in a
// template's slot of a sentence ("Price: <span class=price>null</span>"):
// a word the writer set inside a sentence ("returns <b>null</b> when") is
// prose, and NULL
// written in <code> or in a function's signature names a value, it leaks
// nothing. A value the page's sentences talk about is no leftover either.
std::optional<Node> bare_element(const Doc& d, PageReading& page) {
  std::map<std::string, bool> said;
  for (const Node& el : d.root().iter()) {
    if (!el.is_element() || has_child_element(el)) continue;
    std::string tag = ascii_lower(el.tag());
    if (tag.empty() || std::find(QUOTED.begin(), QUOTED.end(), tag) != QUOTED.end()) continue;
    const std::string text = strip(el.text());
    auto whole = TOKENS.fullmatch(text);
    if (!BARE.count(text) && !printed_object(text) && !(whole && shell_style(text))) continue;
    if (in_code_markup(el.raw()) || names_a_place(el.raw(), text, page) ||
        in_type_expression(el.raw(), page))
      continue;
    // "${price}" is no word of prose: an element's whole text is enough.
    if (whole && shell_style(text)) return el;
    const xmlNode* run = run_of(el.raw());
    if (links_its_member(run, text, page) || anchors_its_name(el.raw(), text)) continue;
    const std::string in_run = run_text(run);
    if (in_run == text && heads_a_section(el.raw(), page)) continue;
    if (in_run != text && writers_word(el.raw(), page)) continue;
    if ((in_run == text || opens_with_argument(el.raw(), run, text)) && names_its_entry(run))
      continue;
    const xmlNode* cell = cell_of(el.raw());
    if (cell != nullptr && run_text(cell) == text && names_its_row(cell)) continue;
    auto known = said.find(text);
    if (known == said.end()) known = said.emplace(text, said_in_sentence(d, text, page)).first;
    if (!known->second) return el;
  }
  return std::nullopt;
}

// The words of a table's heading that name a column of template code.
const Regex TEMPLATE_TERMS(
    "\\b(variables?|placeholders?|templates?|tokens?|syntax|expressions?|shortcodes?|macros?)\\b",
    Regex::IGNORECASE);

const xmlNode* table_of(const xmlNode* cell) {
  for (const xmlNode* at = cell->parent; at != nullptr; at = at->parent) {
    if (element_named(at, "table")) return at;
  }
  return nullptr;
}

// Whether one of the table's heading cells (its own, not a nested
// table's) names template code: "Variable", "Placeholder", "Template".
bool heads_template_code(const xmlNode* table) {
  if (table == nullptr) return false;
  bool heads = false;
  walk(
      table,
      [&](const xmlNode* n) {
        if (heads || n->type != XML_ELEMENT_NODE) return false;
        if (n != table && element_named(n, "table")) return false;
        if (element_named(n, "th")) {
          heads = TEMPLATE_TERMS.test(run_text(n));
          return false;
        }
        return true;
      },
      [](const xmlNode*) {});
  return heads;
}

// Whether the page's program text writes template tokens: a page that
// teaches a template language ("<code>{{ base_url }}</code>").
bool teaches_templates(const Doc& d) {
  bool teaches = false;
  walk(
      d,
      [&](const xmlNode* n) {
        if (teaches || n->type != XML_ELEMENT_NODE) return false;
        if (!code_markup(n)) return true;
        teaches = TOKENS.test(Node(const_cast<xmlNode*>(n)).text_content());
        return false;
      },
      [](const xmlNode*) {});
  return teaches;
}

// Whether another cell of cell's row says in words what cell holds
// ("Site icon" beside "{{ base_url }}/img/favicon.ico").
bool described_in_row(const xmlNode* cell) {
  if (cell->parent == nullptr) return false;
  for (const xmlNode* c = cell->parent->children; c != nullptr; c = c->next) {
    if (c == cell || !(element_named(c, "td") || element_named(c, "th"))) continue;
    const std::string t = run_text(c);
    if (word_count(t) >= 1 && !TOKENS.test(t)) return true;
  }
  return false;
}

// Whether n is a cell of template documentation: a cell holding a
// template token beside a cell that says what it is, in a table that heads
// its columns with a template's terms or on a page that teaches template
// code (`teaches`). A shop's row is no documentation however many words
// its other cells have ("{{ product.name }}" beside "In stock, ships in
// two days").
bool documents_a_variable(const xmlNode* n, bool teaches) {
  if (!element_named(n, "td") && !element_named(n, "th")) return false;
  if (!TOKENS.test(run_text(n)) || !described_in_row(n)) return false;
  return teaches || heads_template_code(table_of(n));
}

// What stands against a token written inside a term's brackets: a list's
// "[" or a tuple's "(" or "," before it, their closing mark or "," after.
const Regex TERM_OPENS("[\\[(,]\\s*$");
const Regex TERM_CLOSES("^\\s*[\\])\\],]");

// Whether n is a table cell whose every template token stands inside a
// term's brackets: a language reference's term ("[{{a}}]" in an Erlang
// match pattern's table, a list of a tuple of a tuple), no template's slot.
bool holds_terms(const xmlNode* n) {
  if (!element_named(n, "td") && !element_named(n, "th")) return false;
  const std::string t = run_text(n);
  const std::string_view v(t);
  bool any = false;
  for (auto m = TOKENS.search(t); m; m = TOKENS.search(t, m->end())) {
    if (!TERM_OPENS.test(v.substr(0, m->start())) || !TERM_CLOSES.test(v.substr(m->end())))
      return false;
    any = true;
  }
  return any;
}

// The shown text less the cells of template documentation and of a
// language's terms: read only when the shown text holds a template token.
std::string shown_outside_documentation(const Doc& d) {
  std::string out;
  const xmlNode* top = d.root().raw();
  if (top == nullptr) return out;
  const bool teaches = teaches_templates(d);
  walk(
      top,
      [&](const xmlNode* n) {
        if (text_node(n) && n->content != nullptr) out += reinterpret_cast<const char*>(n->content);
        return n->type == XML_ELEMENT_NODE && n->name != nullptr && !left_out(n, QUOTED) &&
               !documents_a_variable(n, teaches) && !holds_terms(n);
      },
      [](const xmlNode*) {});
  return out;
}

// The first template token of text that is neither a "${name}" nor an
// object printed as text, which is read as a value (object_in_text).
std::optional<std::string> template_token(const std::string& text) {
  for (auto m = TOKENS.search(text); m; m = TOKENS.search(text, m->end())) {
    if (!shell_style(m->group()) && !printed_object(m->group())) return m->group();
  }
  return std::nullopt;
}

// Whether n is text holding an object printed as text within other text
// (the element's whole text is bare_element's to read), where it fills a
// template's slot: on a page that documents no program, or with no word
// written right before or after it ("Hello [object Object], welcome",
// "Name: [object Object]"). A writer quoting it in a clause of a program's
// documentation writes a word of prose ("Printing a plain object gives
// [object Object] in the console.").
bool object_in_slot(const xmlNode* n, PageReading& page) {
  if (!text_node(n) || n->content == nullptr) return false;
  const std::string_view t(reinterpret_cast<const char*>(n->content));
  const auto object = OBJECT.search(t);
  if (!object) return false;
  if (printed_object(strip(t)) && n->parent != nullptr && !has_child_element(Node(n->parent)))
    return false;
  if (!page.documents_a_program()) return true;
  const std::string_view before = t.substr(0, object->start()), after = t.substr(object->end());
  if (quoted_between(before, after)) return false;
  return !WORD_BEFORE.test(before) && !WORD_AFTER.test(after);
}

// The first object printed as text in a template's slot of the shown
// text (object_in_slot).
std::optional<std::string> object_in_text(const Doc& d, PageReading& page) {
  std::optional<std::string> found;
  walk(
      d,
      [&](const xmlNode* n) {
        if (found) return false;
        if (object_in_slot(n, page))
          found = OBJECT.search(reinterpret_cast<const char*>(n->content))->group();
        return n->type == XML_ELEMENT_NODE && n->name != nullptr && !left_out(n, QUOTED);
      },
      [](const xmlNode*) {});
  return found;
}

// Text set as program text that reads as a program's: a mark of its
// notation, a name opening on a small letter or with a capital inside
// ("-XGADTs", "Data.List", "foldr", "fromList"); a shop's code ("TEA10")
// and a label's words ("Gift card") do not.
const Regex PROGRAM_LIKE("[^\\p{L}\\p{N}\\s]|^\\p{Ll}|\\p{Ll}\\p{Lu}");

bool reads_as_program(const std::string& text) {
  return !text.empty() && !SHOP_CODE.fullmatch(text) && PROGRAM_LIKE.test(text);
}

// How an element is written: its name and its class ("span code").
std::string written_as(const xmlNode* n) {
  return std::string(reinterpret_cast<const char*>(n->name)) + " " +
         Node(const_cast<xmlNode*>(n)).attr("class").value_or("");
}

// At least this many other pieces of program text written as the token's
// element is make the page's way of writing its inline code: a
// documentation generator's ("<span class="code">foldr</span>").
constexpr std::size_t kGeneratorsWay = 2;

// The first template token written in text set as program text by a
// monospace role's class alone (role_class_code): a shop's coupon field
// left unfilled ("<span class="code">{{ coupon_code }}</span>"), unless
// the page's other program text writes template tokens too, as a page
// teaching the template's code does, or the page writes its other program
// text the same way, as a generator writing all inline code as
// <span class="code"> does (release notes quoting "when {{X}}, -X").
std::optional<std::string> role_class_token(const Doc& d) {
  // The marks every token the walk reads opens with: most pages have none.
  const std::string all = d.root().text_content();
  if (all.find("{{") == std::string::npos && all.find("{%") == std::string::npos &&
      all.find("%%") == std::string::npos)
    return std::nullopt;
  std::optional<std::string> token;
  std::string token_written;
  // How many pieces of program text without a token each way of writing
  // holds.
  std::map<std::string, std::size_t> programs;
  bool teaches = false;
  walk(
      d,
      [&](const xmlNode* n) {
        if (teaches || n->type != XML_ELEMENT_NODE || n->name == nullptr) return false;
        if (left_out(n, QUOTED) && !code_markup(n)) return false;
        if (!code_markup(n)) return true;
        const std::string t = Node(const_cast<xmlNode*>(n)).text_content();
        if (!role_class_code(n)) {
          teaches = template_token(t).has_value();
        } else if (auto found = template_token(t)) {
          if (!token) {
            token = found;
            token_written = written_as(n);
          }
        } else if (reads_as_program(strip(t))) {
          ++programs[written_as(n)];
        }
        return false;
      },
      [](const xmlNode*) {});
  if (teaches || !token || programs[token_written] >= kGeneratorsWay) return std::nullopt;
  return token;
}

// The first template token that is the whole text of a piece of program
// text on a shop's page: a figure a template left unfilled where the shop
// sets its figures as code ("<code>{{ price }}</code>"). A page teaching a
// template's code is no shop, and a listing is read by role_class_token's
// rules.
std::optional<std::string> shop_code_token(const Doc& d, PageReading& page) {
  std::optional<std::string> token;
  walk(
      d,
      [&](const xmlNode* n) {
        if (token || n->type != XML_ELEMENT_NODE || n->name == nullptr) return false;
        if (!code_markup(n)) return !left_out(n, QUOTED);
        if (element_named(n, "pre")) return false;
        const std::string t = strip(Node(const_cast<xmlNode*>(n)).text_content());
        if (TOKENS.fullmatch(t) && template_token(t)) token = t;
        return false;
      },
      [](const xmlNode*) {});
  if (!token || !page.shop()) return std::nullopt;
  return token;
}

// page_text: shown_text(d).
Answer template_leak(const Doc& d, const std::string& page_text) {
  auto token = template_token(page_text);
  if (token) token = template_token(shown_outside_documentation(d));
  if (!token) token = role_class_token(d);
  PageReading page(d);
  if (!token) token = shop_code_token(d, page);
  if (!token && page_text.find("[object ") != std::string::npos) token = object_in_text(d, page);
  std::optional<Node> bare;
  if (!token) bare = bare_element(d, page);
  if (!token && !bare) return {};
  // A "${price}" or a printed object is shown as the text it is.
  if (bare && (shell_style(strip(bare->text())) || printed_object(strip(bare->text()))))
    token = strip(bare->text());
  std::string shown =
      token ? cut(collapse_whitespace(*token), 80)
            : "<" + bare->tag() + ">" + strip(bare->text()) + "</" + bare->tag() + ">";
  if (token && token->starts_with("{{") && FRAMEWORK.test(serialised(d))) {
    return Answer::review("template code in the server HTML, filled in by the browser: " + shown);
  }
  return "shown on the page: " + shown;
}

namespace {

constexpr std::size_t kChunk = 65536;

// Where what last stands in text, -1 when nowhere: rfind, stepping back
// from one place of what's first byte to the one before.
long last_at(std::string_view text, std::string_view what) {
  std::size_t end = text.size();
  while (end >= what.size() && !what.empty()) {
    const void* hit = ::memrchr(text.data(), what[0], end - what.size() + 1);
    if (!hit) return -1;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (text.compare(at, what.size(), what) == 0) return static_cast<long>(at);
    end = at + what.size() - 1;
  }
  return -1;
}

// Whether a byte is ASCII white space as collapse_whitespace reads it (a
// byte of a wider character never is one).
bool ascii_space(char b) {
  return (b >= 0x09 && b <= 0x0D) || (b >= 0x1C && b <= 0x20);
}

// The code points of well-formed text with its tags (`<[^>]*>`) made blanks
// and its white space collapsed, read in chunks: a tag runs from a "<" to
// the first ">" after it and, as the blank it becomes, parts words; from a
// "<" with no ">" after it the rest is text. A long stretch without tags is
// cut at ASCII white space, which parts words as well; the collapsed chunks
// joined by single blanks are the collapsed whole.
std::size_t untagged_length(std::string_view text) {
  std::size_t length = 0, chunks = 0;
  auto add = [&](std::string_view part) {
    while (!part.empty()) {
      std::size_t end = part.size();
      if (end > kChunk) {
        end = kChunk;
        while (end < part.size() && !ascii_space(part[end])) ++end;
      }
      std::string collapsed = collapse_whitespace(part.substr(0, end));
      if (!collapsed.empty()) {
        length += code_points(collapsed);
        ++chunks;
      }
      part.remove_prefix(end);
    }
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('<', at);
    const std::size_t close = open == std::string_view::npos ? open : text.find('>', open + 1);
    if (close == std::string_view::npos) {
      add(text.substr(at));
      break;
    }
    add(text.substr(at, open - at));
    at = close + 1;
  }
  return chunks ? length + chunks - 1 : 0;
}

}  // namespace

std::string beyond_cut(std::string_view body) {
  if (body.size() <= static_cast<std::size_t>(kCut)) return "";
  // The tail is read where it lies; only a tail that is not well-formed
  // UTF-8, that holds comments or code to take out, or that starts inside
  // a script or style, is copied.
  std::string repaired, stripped;
  std::string_view tail = body.substr(static_cast<std::size_t>(kCut));
  if (!is_valid_utf8(tail)) tail = repaired = repair_utf8(tail);
  // Text repair only ever replaces bytes above 0x7F: the ASCII marks below
  // lie in the head's bytes as given.
  std::string lowered = ascii_lower(body.substr(0, static_cast<std::size_t>(kCut)));
  auto last = [&](std::string_view what) { return last_at(lowered, what); };
  if (last("<!--") > last("-->")) {
    auto end = tail.find("-->");
    tail = end == std::string_view::npos ? std::string_view() : tail.substr(end + 3);
  }
  for (std::string name : {"script", "style"}) {
    if (last("<" + name) > last("</" + name)) {
      auto m = Regex("</" + name + R"(\s*>)", Regex::IGNORECASE).search(tail);
      tail = m ? tail.substr(m->end()) : std::string_view();
    }
  }
  lowered.clear();
  lowered.shrink_to_fit();
  // Each step copies only when it has something to take out.
  if (tail.find("<!--") != std::string_view::npos) tail = stripped = TAIL_COMMENT.sub(" ", tail);
  std::vector<std::string> found;
  for (const auto& [name, pattern] : PAST_CUT) {
    if (pattern.test(tail)) found.push_back(name);
  }
  if (TAIL_CODE.test(tail)) tail = stripped = TAIL_CODE.sub(" ", tail);
  std::size_t n = untagged_length(tail);
  if (n > 200) found.push_back(grouped(static_cast<std::int64_t>(n)) + " characters of text");
  if (found.empty()) return "";
  std::string out = "past the first 2MB: ";
  for (std::size_t i = 0; i < found.size(); ++i) out += (i ? ", " : "") + found[i];
  return out;
}

namespace {

std::optional<std::string> past_cut(Crawl& c, const std::string& u) {
  auto body = c.raw(u);
  if (!body) return std::nullopt;
  // Outside the page pass no other check holds the page: the context lets
  // it go, and it lives only while this check reads it.
  if (!c.current) c.drop(u);
  return beyond_cut(*body);
}

}  // namespace

void content_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  const PageList& pages = r->allhtml;
  // A soft 404 is a page that answers 200 while it says "not found" (other
  // success answers are HTML pages too).
  store(R, "IN-078", check_pages(c, pages, [r](const std::string& u, const Doc* d) -> Answer {
          if (r->status(u) != 200) return {};
          return soft404(*d);
        }));
  store(R, "IN-083", *find(R, "IN-078"));
  // Error output is at its worst on an error page: IN-118 reads those too.
  const PageList& bodies = c.html_bodies();
  store(R, "IN-118",
        check_pages(c, bodies, [](const std::string&, const Doc* d) { return debug_output(d); }));
  store(R, "IN-121", check_pages(c, pages, [r](const std::string& u, const Doc* d) -> Answer {
          if (!d) return {};
          return template_leak(*d, r->shown(u, *d));
        }));
}

void size_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  Final big;
  std::int64_t unread = 0;
  for (const auto& u : r->allhtml) {
    auto it = r->resp.find(u);
    if (it == r->resp.end() || it->second.size <= kCut) continue;
    auto verdict = past_cut(c, u);
    if (!verdict) {
      ++unread;
    } else if (!verdict->empty()) {
      big.findings.push_back({u, "HTML " + grouped(it->second.size) + " bytes, " + *verdict, {}});
    }
  }
  big.judged = static_cast<std::int64_t>(r->allhtml.size()) - unread;
  big.not_checkable = unread;
  big.needs = "responses + raw HTML";
  if (unread) {
    big.needs += " (" + std::to_string(unread) +
                 " pages over 2MB whose body was not kept: what sits past 2MB is unknown)";
  }
  store(R, "IN-038", big);

  static const Regex SCRIPT_OR_STYLE("(javascript|css)");
  std::vector<std::string> res;
  for (const auto& [u, rec] : r->resp) {
    if (SCRIPT_OR_STYLE.test(rec.ctype) && c.internal(u)) res.push_back(u);
  }
  std::sort(res.begin(), res.end());
  store(R, "IN-089",
        check_items(
            res,
            [&](const std::string& u) -> std::optional<Finding> {
              const Response& rec = r->resp.at(u);
              if (rec.size <= kCut) return std::nullopt;
              return Finding{u, rec.ctype + " " + grouped(rec.size) + " bytes", {}};
            },
            "responses"));
}

}  // namespace zelto::checks::indexation
