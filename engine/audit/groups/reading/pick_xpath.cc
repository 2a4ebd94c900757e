// XPath with EXSLT's re:test over the core's pattern engine (libxml2's
// EXSLT has no regular-expression module), and the two media helpers that
// use it.
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <unordered_map>

#include "core/name_hash.h"
#include "core/text.h"
#include "pick.h"

namespace zelto::checks::reading {

namespace {

// Runs XPath expressions that may call re:test and answers with nodes or with a yes or no. Both
// public entry points go through evaluate, which compiles the expression, points the thread's one
// libxml2 context at the start node, runs it and takes the pointers out again; libxml2 calls
// re_test back in the middle of that run. An operation count of zero marks an expression that is
// cached and run without a limit, while another count marks one compiled for a single use.
// media_items builds on this, and icon_svg asks its node directly.
constexpr const char* kRegexNs = "http://exslt.org/regular-expressions";
constexpr std::size_t kCacheMax = 256;

const Regex ICON_WORDS("icon|logo|star|rating|social|arrow|chevron|close|menu|burger|spinner",
                       Regex::IGNORECASE);
const Regex CHART_WORDS("chart|graph|diagram|figure|plot", Regex::IGNORECASE);
const char* const MEDIA =
    "//img[re:test(@alt, '\\b(table|price|prices|pricing|spec(?:s|ification)?|chart|"
    "schedule|timetable|menu)\\b', 'i')] | //a[re:test(@href, '\\.pdf$', 'i')] | //canvas | "
    "//iframe";

std::string take(xmlChar* s) {
  std::string out = s ? reinterpret_cast<const char*>(s) : "";
  xmlFree(s);
  return out;
}

// The patterns re:test has compiled on this thread, by flags and text.
const Regex& pattern_of(const std::string& pattern, bool fold) {
  thread_local NameMap<std::unique_ptr<Regex>> cache;
  // The first character keeps the two forms of one text apart: "a" is stored as "ia" when case is
  // folded and as "-a" when it is not.
  const std::string key = (fold ? "i" : "-") + pattern;
  auto it = cache.find(key);
  if (it != cache.end()) return *it->second;
  // Emptying a full cache destroys the patterns handed out before, so a returned reference holds
  // only until the next call on the thread; re_test uses it at once.
  if (cache.size() >= kCacheMax) cache.clear();
  auto r = std::make_unique<Regex>(pattern, fold ? Regex::IGNORECASE : Regex::NONE);
  return *cache.emplace(key, std::move(r)).first->second;
}

// re:test(value, pattern[, flags]): a search anywhere in the value; a match
// limit hit, or a pattern that does not compile, is no match.
void re_test(xmlXPathParserContextPtr ctxt, int nargs) {
  if (nargs < 2 || nargs > 3) {
    xmlXPathErr(ctxt, XPATH_INVALID_ARITY);
    return;
  }
  // Arguments come off the XPath stack last first, so the flags are popped before the pattern and
  // the value.
  std::string flags = nargs == 3 ? take(xmlXPathPopString(ctxt)) : "";
  std::string pattern = take(xmlXPathPopString(ctxt));
  std::string value = take(xmlXPathPopString(ctxt));
  bool hit = false;
  try {
    hit = pattern_of(pattern, flags.find('i') != std::string::npos).test(value);
  } catch (const std::exception&) {
    hit = false;
  }
  valuePush(ctxt, xmlXPathNewBoolean(hit ? 1 : 0));
}

struct Runtime {
  xmlXPathContextPtr ctx = nullptr;
  NameMap<xmlXPathCompExprPtr> compiled;
  Runtime() {
    ctx = xmlXPathNewContext(nullptr);
    // Keeps libxml2 from printing its errors; failures show as null results, which compile and
    // evaluate turn into XPathError.
    ctx->error = [](void*, xmlErrorPtr) {};
    xmlXPathRegisterNs(ctx, BAD_CAST "re", BAD_CAST kRegexNs);
    xmlXPathRegisterFuncNS(ctx, BAD_CAST "test", BAD_CAST kRegexNs, re_test);
  }
  ~Runtime() {
    clear();
    xmlXPathFreeContext(ctx);
  }
  void clear() {
    for (auto& e : compiled) xmlXPathFreeCompExpr(e.second);
    compiled.clear();
  }
  // Expressions of the pickers are kept; those taken from pages are not.
  xmlXPathCompExprPtr compile(const std::string& expr, bool keep) {
    if (keep)
      if (auto it = compiled.find(expr); it != compiled.end()) return it->second;
    const std::string asked = crawl::descend_directly(expr);
    xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(ctx, BAD_CAST asked.c_str());
    if (!comp)
      throw crawl::XPathError("The XPath expression \"" + expr +
                              "\" is not valid. Correct the expression.");
    if (keep) {
      // Clearing must come before the new entry goes in, or the expression about to be returned
      // would be freed with the rest.
      if (compiled.size() >= kCacheMax) clear();
      compiled.emplace(expr, comp);
    }
    return comp;
  }
};

Runtime& runtime() {
  thread_local Runtime rt;
  return rt;
}

struct ObjFree {
  void operator()(xmlXPathObjectPtr o) const { xmlXPathFreeObject(o); }
};
using Result = std::unique_ptr<xmlXPathObject, ObjFree>;

Result evaluate(const Node& from, std::string_view expr, unsigned long ops) {
  if (!from) throw crawl::XPathError("An XPath expression was evaluated on an empty node.");
  if (ops && expr.size() > XPATH_CHARS)
    throw crawl::XPathError("The XPath expression is longer than " + std::to_string(XPATH_CHARS) +
                            " characters.");
  Runtime& rt = runtime();
  const std::string e(expr);
  xmlXPathCompExprPtr comp = rt.compile(e, ops == 0);
  // Owns the expression only when it was not cached. The cache frees its own entries, so owning
  // those here too would free them twice.
  std::unique_ptr<xmlXPathCompExpr, void (*)(xmlXPathCompExprPtr)> own(ops ? comp : nullptr,
                                                                       [](xmlXPathCompExprPtr p) {
                                                                         if (p)
                                                                           xmlXPathFreeCompExpr(p);
                                                                       });
  rt.ctx->doc = from.raw()->doc;
  rt.ctx->node = from.raw();
  rt.ctx->opLimit = ops;
  // The context outlives the call, so the count starts again from zero to give each evaluation its
  // full allowance.
  rt.ctx->opCount = 0;
  Result r(xmlXPathCompiledEval(comp, rt.ctx));
  // Reset before the check for a null result, so that the throw, too, leaves no pointer to this
  // document in the thread's context.
  rt.ctx->opLimit = 0;
  rt.ctx->doc = nullptr;
  rt.ctx->node = nullptr;
  if (!r)
    throw crawl::XPathError("The XPath expression \"" + e +
                            "\" could not be evaluated within its limits.");
  // Puts the nodes in document order, which a union of several paths does not promise by itself.
  if (r->type == XPATH_NODESET && r->nodesetval) xmlXPathNodeSetSort(r->nodesetval);
  return r;
}

std::string joined_texts(const Node& e, const char* query, const char* sep) {
  std::string out;
  bool any = false;
  for (const auto& t : e.xpath_strings(query)) {
    if (any) out += sep;
    out += t;
    any = true;
  }
  return out;
}

}  // namespace

std::vector<Node> xpath_re(const Node& from, std::string_view expr, unsigned long ops) {
  Result r = evaluate(from, expr, ops);
  if (r->type != XPATH_NODESET)
    throw crawl::XPathError("The XPath expression \"" + std::string(expr) +
                            "\" gives no node-set.");
  std::vector<Node> out;
  if (r->nodesetval)
    for (int i = 0; i < r->nodesetval->nodeNr; ++i) out.emplace_back(r->nodesetval->nodeTab[i]);
  return out;
}

bool xpath_any(const Node& from, std::string_view expr, unsigned long ops) {
  Result r = evaluate(from, expr, ops);
  if (r->type == XPATH_NODESET) return r->nodesetval && r->nodesetval->nodeNr > 0;
  // Other results follow XPath's own truth rules: a count of 0 or an empty string is false, a
  // count of 3 is true.
  return xmlXPathCastToBoolean(r.get()) != 0;
}

std::vector<Node> media_items(const Doc& d) {
  std::vector<Node> out;
  // evaluate throws on an empty node, so a document without a root has to be answered here.
  if (!d.root()) return out;
  for (const Node& el : xpath_re(d.root(), MEDIA)) {
    if (in_chrome(el)) continue;
    bool in_button = false;
    for (const auto& a : el.ancestors())
      if (a.tag() == "button") in_button = true;
    if (in_button) continue;
    if (el.tag() == "iframe") {
      if (TRACKERS.test(el.get("src"))) continue;
      const std::string w = strip(el.get("width")), h = strip(el.get("height"));
      if (w == "0" || w == "1" || h == "0" || h == "1") continue;
    }
    out.push_back(el);
  }
  return out;
}

// The tests run from the strongest sign to the weakest. One side of 48 or less settles it, then an
// icon word in the class or label. More than two drawn characters make it a drawing, so a badge
// reading "42" goes on to the last test, where only a chart word in the title or label saves it
// from being an icon.
bool icon_svg(const Node& e) {
  for (const char* side : {"width", "height"}) {
    auto px = px_value(e.attr(side));
    if (px && *px <= 48) return true;
  }
  const std::string label = e.get("aria-label");
  if (ICON_WORDS.test(e.get("class") + " " + label)) return true;
  if (chars_of(strip(joined_texts(e, ".//*[local-name()='text']//text()", ""))) > 2) return false;
  return !CHART_WORDS.test(joined_texts(e, ".//*[local-name()='title']//text()", " ") + " " +
                           label);
}

}  // namespace zelto::checks::reading
