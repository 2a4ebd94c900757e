#include "helpers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/link_rel.h"
#include "core/name_hash.h"
#include "core/robots_directives.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"

namespace zelto::checks {

namespace {

std::optional<std::string> attr_of(const Attrs& a, std::string_view name) {
  for (const auto& [k, v] : a) {
    if (k == name) return v;
  }
  return std::nullopt;
}

bool has_rel(const Attrs& a, std::string_view rel) {
  return rel_has(attr_of(a, "rel").value_or(""), rel);
}

}  // namespace

// The most resolved links normalize keeps for one base.
constexpr std::size_t kKeptAnswers = 4096;

const Regex PAGINATED(
    R"((?:/page/(\d+)/?$)|(?:[?&](?:page|p|pg|paged)=(\d+)(?:&|$))|(?:/p(\d+)/?$))",
    Regex::IGNORECASE);

const std::string_view TITLE = "//title[not(ancestor::svg) and not(ancestor::math)]";

std::string normalize(std::string_view href, std::string_view base) {
  // The checks of a page resolve the same links against the same page again
  // and again (each reads its links), so the answers against the last base
  // are kept: resolving is a pure function of the two. A link not met yet
  // is joined by the base's resolver, which splits the base once.
  struct Answers {
    Resolver resolve{""};
    NameMap<std::string> of;
  };
  thread_local Answers last;
  if (last.resolve.base() != base) {
    last.resolve = Resolver(std::string(base));
    last.of.clear();
  } else if (last.of.size() >= kKeptAnswers) {
    last.of.clear();
  }
  std::string key(href);
  if (auto found = last.of.find(key); found != last.of.end()) return found->second;
  std::string answer = last.resolve(href);
  last.of.emplace(std::move(key), answer);
  return answer;
}

std::string base_from(const std::string& url, std::string_view href) {
  auto resolved = normalize(href, url);
  return resolved.empty() ? url : resolved;
}

std::string path_of(std::string_view url) {
  try {
    auto p = crawl::split_url(url).path;
    return p.empty() ? "/" : p;
  } catch (const Error&) {
    return "";
  }
}

bool is_https(std::string_view url) {
  return ascii_lower(url.substr(0, 8)) == "https://";
}

std::int64_t page_number(std::string_view url) {
  auto m = PAGINATED.search(url);
  if (!m) return 0;
  for (std::size_t g = 1; g <= m->groups(); ++g) {
    if (m->matched(g)) {
      std::string digits = m->group(g);
      if (digits.size() > 12) return 0;
      return std::stoll(digits);
    }
  }
  return 0;
}

std::string text(const crawl::Node& el) {
  return el ? el.text_content() : "";
}

namespace {

bool ascii_only(std::string_view s) {
  // Eight bytes at a time: any byte with its top bit set is outside ASCII.
  std::size_t i = 0;
  std::uint64_t high = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, s.data() + i, 8);
    high |= eight;
  }
  for (; i < s.size(); ++i) high |= static_cast<unsigned char>(s[i]);
  return (high & 0x8080808080808080ULL) == 0;
}

// Letters, digits and "_", as "\w" reads ASCII.
constexpr std::array<bool, 256> kWordChars = [] {
  std::array<bool, 256> word{};
  for (int ch = 0; ch < 256; ++ch) {
    word[ch] = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
               ch == '_';
  }
  return word;
}();

bool ascii_word_char(char ch) {
  return kWordChars[static_cast<unsigned char>(ch)];
}

// The first place from at where a character other than a letter, digit
// or "_" stands, or at most a few before it: sixteen bytes at a time (the
// caller reads on from there byte by byte).
std::size_t word_run_end(const char* p, std::size_t at, std::size_t n) {
#if defined(__SSE2__)
  const __m128i before_a = _mm_set1_epi8('a' - 1), after_z = _mm_set1_epi8('z' + 1);
  const __m128i before_0 = _mm_set1_epi8('0' - 1), after_9 = _mm_set1_epi8('9' + 1);
  const __m128i case_bit = _mm_set1_epi8(0x20), underscore = _mm_set1_epi8('_');
  for (; at + 16 <= n; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    // Signed compares: bytes from 0x80 on are below every bound.
    const __m128i folded = _mm_or_si128(x, case_bit);
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(folded, before_a), _mm_cmplt_epi8(folded, after_z));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, before_0), _mm_cmplt_epi8(x, after_9));
    const __m128i word = _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(x, underscore));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(word)) & 0xFFFF;
    if (other != 0) return at + static_cast<std::size_t>(__builtin_ctz(other));
  }
#else
  (void)p;
  (void)n;
#endif
  return at;
}

// The words of an ASCII text without the regular expression: the same runs,
// joined by single apostrophes or hyphens between word characters; each is
// handed to use(start, length). A run of "_" alone is no word.
template <typename Use>
void ascii_words(std::string_view s, Use use) {
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    if (!ascii_word_char(p[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    bool joined = false;
    while (true) {
      for (i = word_run_end(p, i + 1, n); i < n && ascii_word_char(p[i]); ++i) {
      }
      if (i + 1 < n && (p[i] == '\'' || p[i] == '-') && ascii_word_char(p[i + 1])) {
        ++i;
        joined = true;
        continue;
      }
      break;
    }
    const bool letters = joined || p[start] != '_' ||
                         std::any_of(p + start, p + i, [](char ch) { return ch != '_'; });
    if (letters) use(start, i - start);
  }
}

// Whether ch can stand in a word: a word is made of letters, digits, marks
// and "_", joined by apostrophes and hyphens, so of ASCII only those.
bool may_be_in_word(char ch) {
  return ascii_word_char(ch) || ch == '\'' || ch == '-' || static_cast<unsigned char>(ch) >= 0x80;
}

// The words of a stretch with some character past ASCII, by the pattern.
template <typename Use>
void pattern_words(std::string_view s, std::size_t offset, Use use) {
  static const Regex kWord(R"([\w\p{M}]+(?:['’\-][\w\p{M}]+)*)");
  for (const auto& m : kWord.finditer(s)) {
    std::string_view w = s.substr(m.start(), m.end() - m.start());
    // "\w" also matches "_"; a run of underscores is no word.
    if (w.find_first_not_of('_') == std::string_view::npos) continue;
    use(offset + m.start(), w.size());
  }
}

// The words of s, each handed to use(start, length). No word spans an ASCII
// character that cannot stand in one, so s is read a stretch between such
// characters at a time: the stretches in ASCII without the pattern, the
// rest (a word with an accent or a curly apostrophe) by it.
template <typename Use>
void each_word(std::string_view s, Use use) {
  if (ascii_only(s)) {
    ascii_words(s, use);
    return;
  }
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    if (!may_be_in_word(s[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    bool ascii = true;
    for (; i < n && may_be_in_word(s[i]); ++i)
      ascii = ascii && static_cast<unsigned char>(s[i]) < 0x80;
    const std::string_view stretch = s.substr(start, i - start);
    if (ascii) {
      ascii_words(stretch, [&](std::size_t at, std::size_t len) { use(start + at, len); });
    } else {
      pattern_words(stretch, start, use);
    }
  }
}

}  // namespace

std::vector<std::string_view> word_views(std::string_view s) {
  std::vector<std::string_view> out;
  out.reserve(s.size() / 6);
  each_word(s, [&](std::size_t at, std::size_t n) { out.push_back(s.substr(at, n)); });
  return out;
}

std::vector<std::string> words(std::string_view s) {
  auto views = word_views(s);
  return {views.begin(), views.end()};
}

std::size_t word_count(std::string_view s) {
  std::size_t n = 0;
  each_word(s, [&](std::size_t, std::size_t) { ++n; });
  return n;
}

std::vector<std::string> canon_raw(const crawl::Doc& d) {
  std::vector<std::string> out;
  for (const auto& link : d.root().xpath("//link[@rel]")) {
    Attrs a = link.attrs();
    if (is_canonical("link", a)) out.push_back(link.get("href"));
  }
  return out;
}

std::vector<std::string> robots_metas(const crawl::Doc& d) {
  std::vector<std::string> out;
  for (const auto& m : d.root().xpath("//meta[@name]")) {
    std::string name = ascii_lower(strip(m.get("name")));
    if (name == "robots" || name == "googlebot") out.push_back(m.get("content"));
  }
  return out;
}

std::set<std::string> robots_directives(std::string_view value) {
  return robots_directive_set(value);
}

std::vector<std::string> titles(const crawl::Doc& d) {
  std::vector<std::string> out;
  for (const auto& t : d.root().xpath(TITLE)) out.push_back(strip(t.text_content()));
  return out;
}

std::vector<std::string> meta(const crawl::Doc& d, std::string_view name) {
  std::vector<std::string> out;
  std::string want = ascii_lower(name);
  for (const auto& m : d.root().xpath("//meta[@name]")) {
    if (ascii_lower(strip(m.get("name"))) == want) out.push_back(m.get("content"));
  }
  return out;
}

std::vector<std::string> prop(const crawl::Doc& d, std::string_view property) {
  std::vector<std::string> out;
  std::string want = ascii_lower(property);
  for (const auto& m : d.root().xpath("//meta[@property]")) {
    if (ascii_lower(strip(m.get("property"))) == want) out.push_back(m.get("content"));
  }
  return out;
}

std::vector<std::string> descs(const crawl::Doc& d) {
  return meta(d, "description");
}

std::string heading_text(const crawl::Node& h) {
  return crawl::heading_words(h);
}

std::vector<std::string> h1s(const crawl::Doc& d) {
  std::vector<std::string> out;
  for (const auto& h : d.root().xpath("//h1")) out.push_back(heading_text(h));
  return out;
}

bool is_canonical(const std::string& tag, const Attrs& a) {
  return tag == "link" && has_rel(a, "canonical");
}

bool is_robots_meta(const std::string& tag, const Attrs& a) {
  if (tag != "meta") return false;
  std::string name = ascii_lower(strip(attr_of(a, "name").value_or("")));
  return name == "robots" || name == "googlebot";
}

bool is_desc(const std::string& tag, const Attrs& a) {
  return tag == "meta" && ascii_lower(strip(attr_of(a, "name").value_or(""))) == "description";
}

bool is_title(const std::string& tag, const Attrs&) {
  return tag == "title";
}

bool is_hreflang(const std::string& tag, const Attrs& a) {
  return tag == "link" && has_rel(a, "alternate") && attr_of(a, "hreflang").has_value();
}

bool SEO_TAG(const std::string& tag, const Attrs& a) {
  if (tag == "title" || tag == "base") return true;
  if (tag == "link") {
    for (std::string_view rel : {"canonical", "alternate", "next", "prev", "amphtml"}) {
      if (has_rel(a, rel)) return true;
    }
    return false;
  }
  if (tag == "meta") {
    if (attr_of(a, "http-equiv") || attr_of(a, "charset")) return true;
    std::string name = ascii_lower(strip(attr_of(a, "name").value_or("")));
    return name == "robots" || name == "googlebot" || name == "description" || name == "viewport";
  }
  if (tag == "script") {
    return ascii_lower(strip(attr_of(a, "type").value_or(""))) == "application/ld+json";
  }
  return false;
}

bool lang_ok(std::string_view value) {
  static const Regex kTag(
      R"(^(?:(?:[a-z]{2,3}(?:-[a-z]{3}){0,3})(?:-[a-z]{4})?(?:-(?:[a-z]{2}|[0-9]{3}))?)"
      R"((?:-(?:[a-z0-9]{5,8}|[0-9][a-z0-9]{3}))*(?:-[0-9a-wyz](?:-[a-z0-9]{2,8})+)*)"
      R"((?:-x(?:-[a-z0-9]{1,8})+)?|x(?:-[a-z0-9]{1,8})+|i-[a-z]{2,8})$)",
      Regex::IGNORECASE | Regex::ASCII);
  return kTag.fullmatch(value).has_value();
}

std::string evidence(const Json& entry) {
  std::vector<std::string> items;
  std::int64_t n = 0;
  if (entry.is_object()) {
    auto it = entry.find("items");
    if (it != entry.end() && it->is_array()) {
      for (const auto& x : *it) {
        if (x.is_string()) items.push_back(x.get<std::string>());
      }
    }
    auto c = entry.find("n");
    if (c != entry.end() && c->is_number_integer()) n = c->get<std::int64_t>();
  }
  n = std::max<std::int64_t>(n, static_cast<std::int64_t>(items.size()));
  std::string out = std::to_string(n) + (n == 1 ? " element" : " elements");
  if (items.empty()) return out;
  out += ": ";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "; " : "") + items[i];
  if (static_cast<std::int64_t>(items.size()) < n) {
    out += " (first " + std::to_string(items.size()) + " of " + std::to_string(n) + " shown)";
  }
  return out;
}

}  // namespace zelto::checks
