// Offer prices (RI-005): the offers of a page's Products, the ways one
// price may be written, and whether the visible text shows it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core/regex.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "schema_markup.h"

namespace zelto::checks::schema_markup {

namespace {

// Elements whose text is never shown.
constexpr std::array<std::string_view, 3> kHidden = {"script", "style", "noscript"};
const Regex DECIMAL(
    R"(^[+-]?(?:\d(?:_?\d)*(?:\.(?:\d(?:_?\d)*)?)?|\.\d(?:_?\d)*)(?:[eE][+-]?\d(?:_?\d)*)?$)");
// Larger prices have no exact whole part to write.
constexpr double kLargest = 1e15;

bool is_product(const Json& n) {
  const Json* t = member(n, "@type");
  if (!t) return false;
  if (t->is_array()) {
    for (const auto& e : *t) {
      if (e.is_string() && e.get<std::string>() == "Product") return true;
    }
    return false;
  }
  return t->is_string() && t->get<std::string>() == "Product";
}

// A member as text, as the structured data writes it.
std::string text_of(const Json* v) {
  if (empty_value(v)) return "";
  if (v->is_string()) return strip(v->get<std::string>());
  if (v->is_number_integer()) return v->dump();
  if (v->is_number_float()) return float_repr(v->get<double>());
  return strip(dumps(*v));
}

std::optional<double> read_price(std::string v) {
  std::erase(v, ',');
  std::string s = strip(v);
  if (!DECIMAL.search(s)) return std::nullopt;
  std::erase(s, '_');
  double f = std::strtod(s.c_str(), nullptr);
  if (!std::isfinite(f) || std::fabs(f) >= kLargest) return std::nullopt;
  return f;
}

std::string grouped(std::string digits, char sep) {
  std::string out;
  int n = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++n) {
    if (n && n % 3 == 0) out.insert(out.begin(), sep);
    out.insert(out.begin(), *it);
  }
  return out;
}

bool digit(char32_t ch) {
  return ch < 0x80 ? (ch >= '0' && ch <= '9') : unicode_category(ch) == "Nd";
}

bool continuation(char ch) {
  return (static_cast<unsigned char>(ch) & 0xC0) == 0x80;
}

// The code point of text that ends just before byte at (at > 0).
char32_t before(std::string_view text, std::size_t at) {
  if (static_cast<unsigned char>(text[at - 1]) < 0x80) return static_cast<char32_t>(text[at - 1]);
  std::size_t from = at - 1;
  while (from > 0 && at - from < 4 && continuation(text[from])) --from;
  std::u32string u = to_u32(text.substr(from, at - from));
  return u.empty() ? 0 : u.back();
}

// The code point of text that starts at byte at (at < text.size()).
char32_t after(std::string_view text, std::size_t at) {
  if (static_cast<unsigned char>(text[at]) < 0x80) return static_cast<char32_t>(text[at]);
  std::size_t to = at + 1;
  while (to < text.size() && to - at < 4 && continuation(text[to])) ++to;
  std::u32string u = to_u32(text.substr(at, to - at));
  return u.empty() ? 0 : u.front();
}

// form (ASCII) occurs in text as a number of its own: no digit, "." or ","
// before it; no digit, nor a "." or "," followed by a digit, after it. An
// ASCII form only ever matches whole code points of UTF-8 text.
bool stands_in(std::string_view text, std::string_view form) {
  for (std::size_t at = text.find(form); at != std::string_view::npos;
       at = text.find(form, at + 1)) {
    if (at > 0) {
      char32_t b = before(text, at);
      if (digit(b) || b == '.' || b == ',') continue;
    }
    std::size_t end = at + form.size();
    if (end < text.size()) {
      char32_t a = after(text, end);
      if (digit(a)) continue;
      if ((a == '.' || a == ',') && end + 1 < text.size() && digit(after(text, end + 1))) continue;
    }
    return true;
  }
  return false;
}

}  // namespace

std::vector<const Json*> offers(const Blocks& blocks) {
  std::vector<const Json*> out;
  for (const auto& b : blocks) {
    if (!b.value) continue;
    all_nodes(*b.value, [&](const Json& n) {
      if (!is_product(n)) return true;
      const Json* o = member(n, "offers");
      if (empty_value(o)) return true;
      all_nodes(*o, [&](const Json& x) {
        out.push_back(&x);
        return true;
      });
      return true;
    });
  }
  return out;
}

std::vector<std::string> forms(double f) {
  double whole_d = std::trunc(f);
  long long whole = static_cast<long long>(whole_d);
  long long cents = std::llrint(std::nearbyint((f - whole_d) * 100));
  if (cents < 0) cents = -cents;
  if (cents == 100) {  // 19.999 is written 20.00
    whole += f < 0 ? -1 : 1;
    cents = 0;
  }
  std::string sign = f < 0 && (whole != 0 || cents != 0) ? "-" : "";
  std::string digits = std::to_string(whole < 0 ? -whole : whole);
  std::vector<std::string> ints;
  for (const std::string& w :
       {digits, grouped(digits, ','), grouped(digits, '.'), grouped(digits, ' ')}) {
    if (std::find(ints.begin(), ints.end(), sign + w) == ints.end()) ints.push_back(sign + w);
  }
  std::vector<std::string> out;
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02lld", cents);
  if (cents == 0) out = ints;
  for (const auto& i : ints) {
    for (const char* sep : {".", ","}) out.push_back(i + sep + (cents ? buf : "00"));
  }
  return out;
}

std::string shown(const Doc& d) {
  if (!d.root()) return "";
  // Text nodes inside a body element and outside every hidden element, each
  // followed by a space, then the white space collapsed.
  std::string joined;
  int body = 0, hidden = 0;
  auto hides = [](const xmlNode* n) {
    return std::any_of(kHidden.begin(), kHidden.end(),
                       [&](std::string_view h) { return element_named(n, h); });
  };
  walk(
      d,
      [&](const xmlNode* n) {
        if (text_node(n) && body > 0 && hidden == 0 && n->content) {
          joined += reinterpret_cast<const char*>(n->content);
          joined += ' ';
        }
        body += element_named(n, "body") ? 1 : 0;
        hidden += hides(n) ? 1 : 0;
        return true;
      },
      [&](const xmlNode* n) {
        body -= element_named(n, "body") ? 1 : 0;
        hidden -= hides(n) ? 1 : 0;
      });
  return collapse_whitespace(joined);
}

Answer price_shown(Crawl& c, const std::string& u, const Doc& d, const Blocks& blocks) {
  auto list = offers(blocks);
  if (list.empty()) return {};
  auto r = c.rendered_here(u);
  const std::string text = shown(r ? *r : d);
  for (const Json* x : list) {
    for (const char* k : {"price", "lowPrice"}) {
      std::string v = text_of(member(*x, k));
      auto f = read_price(v);
      if (!f) continue;
      for (const auto& form : forms(*f)) {
        if (stands_in(text, form)) return {};
      }
      std::string evidence = "structured data price " + v + " " +
                             text_of(member(*x, "priceCurrency")) + " is not in the page's text";
      if (!r) return Answer::review(evidence + " (server HTML; a script may add it)");
      Answer a(evidence);
      a.severity = "fail";
      return a;
    }
  }
  return {};
}

}  // namespace zelto::checks::schema_markup
