// Text operations of the run (cuts, answers, notes), page helpers and the
// every-page pickers.
#include <unicode/uchar.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "audit/groups/page_basics/text_measures.h"
#include "core/clock.h"
#include "core/numbers.h"
#include "core/text.h"
#include "pick.h"
#include "reading.h"

namespace zelto::checks::reading {

namespace {

// Runs of white space made single blanks, ends trimmed (Unicode White_Space
// plus the information separators U+001C to U+001F).
std::string squeeze(const std::string& s) {
  std::u32string out;
  bool blank = false;
  for (char32_t ch : to_u32(s)) {
    const bool ws = u_isUWhiteSpace(static_cast<UChar32>(ch)) || (ch >= 0x1C && ch <= 0x1F);
    if (ws) {
      // A blank is only noted here and written when the next visible character comes, so leading
      // and trailing white space vanish: "  a \n b " becomes "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out += U' ';
    blank = false;
    out += ch;
  }
  return from_u32(out);
}

// Counts code points, not bytes, so a multi-byte character is never split. The marker comes on top
// of n: "abcdef" cut at 3 gives "abc ...".
std::string cut(const std::string& s, std::size_t n) {
  std::u32string u = to_u32(s);
  if (u.size() <= n) return s;
  return from_u32(std::u32string_view(u).substr(0, n)) + " ...";
}

}  // namespace

std::string head(const std::string& s, std::size_t n) {
  return cut(s, n);
}

std::string clip(const std::string& s, std::size_t n) {
  return cut(s, n);
}

bool said(const Json& a, const std::string& k) {
  return a.is_object() && a.contains(k) && a[k].is_boolean() && a[k].get<bool>();
}

std::string quoted(const Json& a, const std::string& excerpt) {
  if (!a.is_object() || !a.contains("quote")) return "";
  const Json& q = a["quote"];
  std::string text;
  // Null, false and zero mean no quote. Other values that are not strings are turned into text and
  // must still be found in the excerpt.
  if (q.is_string())
    text = q.get<std::string>();
  else if (q.is_null() || (q.is_boolean() && !q.get<bool>()) || (q.is_number() && q == 0))
    text = "";
  else if (q.is_boolean())
    text = "True";
  else
    text = dumps(q);
  const std::string quote = squeeze(text);
  if (quote.empty()) return "";
  // Case and spacing are ignored in the search, but the quote is returned with the answer's own
  // capitals.
  if (lower(squeeze(excerpt)).find(lower(quote)) == std::string::npos) return "";
  return quote;
}

std::string unread(const std::string& cid) {
  auto it = NOT_READ.find(cid);
  return it == NOT_READ.end() ? "" : "; not read: " + it->second;
}

// Reads the setting leniently: zero, a missing value or unusable text gives 1500, a fraction is
// truncated (1800.9 gives 1800) and true gives 1. Text may hold an optional sign and digits, so
// "2,000" falls back to 1500.
int long_words(const Json& d) {
  if (!d.is_object() || !d.contains("long_words")) return 1500;
  const Json& v = d["long_words"];
  if (v.is_number_integer() || v.is_number_unsigned())
    return v.get<long long>() == 0 ? 1500 : static_cast<int>(v.get<long long>());
  if (v.is_number_float()) {
    double x = std::trunc(v.get<double>());
    return x == 0 || !std::isfinite(x) ? 1500 : static_cast<int>(x);
  }
  if (v.is_boolean()) return v.get<bool>() ? 1 : 1500;
  if (v.is_string()) {
    std::string t = strip(v.get<std::string>());
    if (t.empty()) return 1500;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return 1500;
    for (std::size_t k = i; k < t.size(); ++k)
      if (!std::isdigit(static_cast<unsigned char>(t[k]))) return 1500;
    // Digits alone can still exceed the range of long long, in which case stoll throws.
    try {
      long long n = std::stoll(t);
      return n == 0 ? 1500 : static_cast<int>(n);
    } catch (const std::exception&) {
      return 1500;
    }
  }
  return 1500;
}

std::string crawl_date(Crawl& c) {
  try {
    std::string v = strip(c.setting("started_at"));
    std::size_t used = 0;
    double t = v.empty() ? now() : std::stod(v, &used);
    if (!v.empty() && used != v.size()) t = now();  // "12abc" is no time
    return format_local(t, "%Y-%m-%d");
  } catch (const std::exception&) {
    return format_local(now(), "%Y-%m-%d");
  }
}

// Tries the most explicit marking first: a main element or role, then a sole outermost article,
// then the one such article with an h1, then body. Several candidates at a step are ambiguous, so
// the search moves on.
Node main_el(const Doc& d) {
  Node root = d.root();
  if (!root) return root;
  auto mains = root.xpath("//main | //*[@role='main']");
  if (!mains.empty()) return mains[0];
  auto arts = root.xpath("//article[not(ancestor::article)]");
  if (arts.size() == 1) return arts[0];
  Node with_h1;
  int n = 0;
  for (const auto& a : arts)
    if (!a.xpath(".//h1").empty()) {
      with_h1 = a;
      ++n;
    }
  if (n == 1) return with_h1;
  auto body = root.xpath("//body");
  return body.empty() ? root : body[0];
}

// False when main_el had to fall back to the whole page.
bool has_main(const Doc& d) {
  Node m = main_el(d);
  return m && m.tag() != "body" && m.tag() != "html";
}

bool in_chrome(const Node& el) {
  for (const auto& a : el.ancestors()) {
    const std::string t = a.tag();
    if (t == "nav" || t == "header" || t == "footer" || t == "aside" || t == "noscript")
      return true;
  }
  return false;
}

namespace {
// Objects of one parsed block, flattened with a last-in-first-out stack: an
// object before the objects inside it, siblings from the last to the first.
// Only addresses are kept: the objects stay where the block holds them.
void walk(const Json& top, std::vector<const Json*>& out) {
  std::vector<const Json*> stack{&top};
  while (!stack.empty()) {
    const Json* v = stack.back();
    stack.pop_back();
    if (v->is_array()) {
      for (const auto& x : *v) stack.push_back(&x);
    } else if (v->is_object()) {
      out.push_back(v);
      for (const auto& [k, x] : v->items())
        if (x.is_structured()) stack.push_back(&x);
    }
  }
}
}  // namespace

// objects_ holds addresses inside blocks_, so blocks_ must be filled first and left unchanged
// afterwards.
JsonLd::JsonLd(std::vector<Json> blocks) : blocks_(std::move(blocks)) {
  for (const Json& b : blocks_) walk(b, objects_);
}

JsonLd jsonld(const Doc& d) {
  std::vector<Json> blocks;
  if (d.root()) {
    // XPath 1.0 has no lowercase function, so translate maps just the letters this media type
    // uses.
    for (const auto& s : d.root().xpath(
             "//script[translate(@type,'APLICTONJSD','aplictonjsd')='application/ld+json']")) {
      // A block that does not parse is skipped, and the others on the page still count.
      try {
        blocks.push_back(loads(strip(s.text_content())));
      } catch (const std::exception&) {
      }
    }
  }
  return JsonLd(std::move(blocks));
}

std::string json_head(const std::vector<const Json*>& list, std::size_t n) {
  // Every character is at most four bytes: past 4n + 4 bytes the head is
  // already whole.
  std::string out = "[";
  for (std::size_t i = 0; i < list.size() && out.size() <= 4 * n + 4; ++i)
    out += (i ? ", " : "") + dumps(*list[i]);
  return head(out + "]", n);
}

std::set<std::string> types(const Doc& d) {
  std::set<std::string> out;
  auto add = [&](const Json& t) {
    if (!t.is_string()) return;
    std::string s = t.get<std::string>();
    if (s.empty()) return;
    // Keeps what follows the last slash, so the URL form and the bare form of a type give one
    // name.
    out.insert(s.substr(s.rfind('/') == std::string::npos ? 0 : s.rfind('/') + 1));
  };
  for (const auto& n : jsonld(d)) {
    if (!n.contains("@type")) continue;
    if (n["@type"].is_array())
      for (const auto& t : n["@type"]) add(t);
    else
      add(n["@type"]);
  }
  return out;
}

bool is_article(const Doc& d) {
  return is_article(d, types(d));
}

// Takes types already collected, which spares a caller that has them a second parse of the page.
bool is_article(const Doc& d, const std::set<std::string>& kinds) {
  for (const auto& t : kinds)
    if (ARTICLE_TYPES.count(t)) return true;
  return d.root() && !d.root().xpath("//article[.//h1]").empty();
}

std::size_t count_words(const std::string& t) {
  // Text written without spaces is estimated at two letters a word. Halves round to even: 5
  // letters give 2 words and 7 give 4.
  if (page_basics::unspaced(t)) {
    std::size_t letters = 0;
    for (char32_t ch : to_u32(t))
      if (u_isalpha(static_cast<UChar32>(ch))) ++letters;
    return static_cast<std::size_t>(round_half_even(letters / 2.0));
  }
  return word_count(t);
}

Picker picker_of(const std::string& name) {
  if (name == "p_quality") return p_quality;
  if (name == "p_audience") return p_audience;
  return built_picker(name);
}

}  // namespace zelto::checks::reading
