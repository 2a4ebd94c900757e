// The URL normal form: RFC 3986 resolution examples followed by normalize,
// then the edge cases of splitting, hosts, ports, paths and queries.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/url_split.h"
#include "crawl/crawler/address/url.h"

namespace zelto::crawl {
namespace {

using Maybe = std::optional<std::string>;

// One reference of the RFC tables. A row names no base, because kRfcBase applies to the whole
// table.
struct Resolution {
  const char* ref;
  // An empty optional means that the address has no normal form, which is different from an empty
  // string.
  Maybe expected;
  const char* why;  // set where the result differs from the RFC's own answer
};

// The last segment "d;p" and the query "q" show what a reference replaces: "g" replaces both, "?y"
// keeps the path and changes the query, and an empty reference keeps both.
constexpr const char* kRfcBase = "http://a/b/c/d;p?q";

// RFC 3986 section 5.4.1 (normal examples) and 5.4.2 (abnormal examples),
// each resolved against the RFC's base and then normalised.
const Resolution kRfcExamples[] = {
    // 5.4.1
    {"g:h", std::nullopt, "RFC: g:h; only http and https addresses have a normal form"},
    {"g", "http://a/b/c/g", ""},
    {"./g", "http://a/b/c/g", ""},
    {"g/", "http://a/b/c/g/", ""},
    {"/g", "http://a/g", ""},
    {"//g", "http://g/", "RFC: http://g; the normal form always has a path"},
    {"?y", "http://a/b/c/d;p?y", ""},
    {"g?y", "http://a/b/c/g?y", ""},
    {"#s", "http://a/b/c/d;p?q", "RFC keeps #s; the normal form drops fragments"},
    {"g#s", "http://a/b/c/g", "RFC keeps #s"},
    {"g?y#s", "http://a/b/c/g?y", "RFC keeps #s"},
    {";x", "http://a/b/c/;x", ""},
    {"g;x", "http://a/b/c/g;x", ""},
    {"g;x?y#s", "http://a/b/c/g;x?y", "RFC keeps #s"},
    {"", "http://a/b/c/d;p?q", ""},
    {".", "http://a/b/c/", ""},
    {"./", "http://a/b/c/", ""},
    {"..", "http://a/b/", ""},
    {"../", "http://a/b/", ""},
    {"../g", "http://a/b/g", ""},
    {"../..", "http://a/", ""},
    {"../../", "http://a/", ""},
    {"../../g", "http://a/g", ""},
    // 5.4.2
    {"../../../g", "http://a/g", ""},
    {"../../../../g", "http://a/g", ""},
    {"/./g", "http://a/g", ""},
    {"/../g", "http://a/g", ""},
    {"g.", "http://a/b/c/g.", ""},
    {".g", "http://a/b/c/.g", ""},
    {"g..", "http://a/b/c/g..", ""},
    {"..g", "http://a/b/c/..g", ""},
    {"./../g", "http://a/b/g", ""},
    {"./g/.", "http://a/b/c/g/", ""},
    {"g/./h", "http://a/b/c/g/h", ""},
    {"g/../h", "http://a/b/c/h", ""},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y", ""},
    {"g;x=1/../y", "http://a/b/c/y", ""},
    {"g?y/./x", "http://a/b/c/g?y/./x", ""},
    {"g?y/../x", "http://a/b/c/g?y/../x", ""},
    {"g#s/./x", "http://a/b/c/g", "RFC keeps #s/./x"},
    {"g#s/../x", "http://a/b/c/g", "RFC keeps #s/../x"},
    {"http:g", "http://a/b/c/g", "the RFC allows both readings; we take the non-strict one"},
};

// Resolution and normalisation are checked in one step, so where the two disagree with the RFC's
// text the row's reason is printed with the failure.
TEST(Normalize, ResolvesTheRfcExamples) {
  for (const auto& c : kRfcExamples)
    EXPECT_EQ(normalize(c.ref, kRfcBase), c.expected) << "reference " << c.ref << " " << c.why;
}

// The base is part of the case, since the same text can be treated differently with and without
// one: a trailing space is escaped to "%20" when there is no base and trimmed when there is.
struct Case {
  const char* url;
  const char* base;  // nullptr: no base
  Maybe expected;
  const char* why;
};

// A row added here feeds more than the direct comparison: its expected form is normalised again in
// a later test, and both its address and its expected form enter the quick path corpus, there
// without the row's base. Take care with raw bytes in the literals: a \x escape swallows every hex
// digit after it, so "\xE9t" works because "t" is not one.
const Case kNormalForms[] = {
    // Scheme, host and port.
    {"HTTP://Example.COM/a", nullptr, "http://example.com/a", "scheme and host fold"},
    {"http://example.com:80/", nullptr, "http://example.com/", "default http port dropped"},
    {"https://example.com:443/", nullptr, "https://example.com/", "default https port dropped"},
    {"http://example.com:443/", nullptr, "http://example.com:443/", "443 is not http's default"},
    {"https://example.com:80/", nullptr, "https://example.com:80/", "80 is not https's default"},
    {"http://example.com:0/x", nullptr, "http://example.com/x", "port 0 is no port"},
    {"http://example.com:08080/", nullptr, "http://example.com:8080/", "leading zeros go"},
    {"http://example.com:65535/", nullptr, "http://example.com:65535/", "the highest port"},
    {"http://example.com:65536/", nullptr, std::nullopt, "port too large"},
    {"http://example.com:99999999999999999999/", nullptr, std::nullopt, "no overflow"},
    {"http://example.com:80a/", nullptr, std::nullopt, "letter in port"},
    {"http://example.com:+80/", nullptr, std::nullopt, "sign in port"},
    {"http://example.com: 80/", nullptr, std::nullopt, "space in port"},
    {"http://example.com:/x", nullptr, "http://example.com/x", "empty port text"},
    {"http://user:pw@example.com/x", nullptr, "http://example.com/x", "user information goes"},
    {"http://a@b@example.com/", nullptr, "http://example.com/", "up to the last @"},
    // Hosts.
    {"http://exa mple.com/", nullptr, std::nullopt, "space in host"},
    {"http://exa\"mple.com/", nullptr, std::nullopt, "quotation mark in host"},
    {"http://exa'mple.com/", nullptr, std::nullopt, "apostrophe in host"},
    {"http://exa\\mple.com/", nullptr, std::nullopt, "backslash in host"},
    {"http://exa<mple.com/", nullptr, std::nullopt, "less-than in host"},
    {"http://\u201Cexample.com\u201D/", nullptr, std::nullopt, "typographic quotes in host"},
    {"http://\u2018example.com/", nullptr, std::nullopt, "typographic apostrophe in host"},
    {"http://B\u00DCCHER.de/", nullptr, "http://b\u00FCcher.de/", "non-ASCII host kept, lowered"},
    {"http://\u0130.example/", nullptr, "http://i\u0307.example/", "full lower-case mapping"},
    {"http://\uFF45\uFF58.com/", nullptr, "http://\uFF45\uFF58.com/", "NFKC change, no delimiter"},
    {"http://example.com\uFF0Fevil/", nullptr, std::nullopt, "fullwidth solidus under NFKC"},
    {"http://example.com\uFF1A80/", nullptr, std::nullopt, "fullwidth colon under NFKC"},
    {"http:///path", nullptr, std::nullopt, "empty host"},
    {"http://:80/", nullptr, std::nullopt, "port without host"},
    // Bracketed hosts.
    {"http://[::1]:8080/x", nullptr, "http://[::1]:8080/x", "IPv6 literal with port"},
    {"http://[2001:DB8::1]/", nullptr, "http://[2001:db8::1]/", "IPv6 literal lowered"},
    {"http://[v1.fe]/", nullptr, "http://[v1.fe]/", "future-format literal"},
    {"http://[127.0.0.1]/", nullptr, std::nullopt, "IPv4 in brackets"},
    {"http://[::1/", nullptr, std::nullopt, "[ without ]"},
    {"http://::1]/", nullptr, std::nullopt, "] without ["},
    {"http://x[::1]/", nullptr, std::nullopt, "text before the bracket"},
    {"http://[::1]x/", nullptr, std::nullopt, "text after the bracket"},
    {"http://[example]/", nullptr, std::nullopt, "not an address in brackets"},
    {"http://[:x@y]/", nullptr, std::nullopt, "brackets balanced only across the user information"},
    // Schemes.
    {"mailto:a@example.com", nullptr, std::nullopt, "mailto"},
    {"tel:+123", nullptr, std::nullopt, "tel"},
    {"data:text/plain,hi", nullptr, std::nullopt, "data"},
    {"ftp://example.com/f", nullptr, std::nullopt, "ftp"},
    {"/path/only", nullptr, std::nullopt, "no scheme and no base"},
    {"mailto:a@example.com", "http://example.com/", std::nullopt, "mailto link on a page"},
    {"javascript:void(0)", "http://example.com/", std::nullopt, "script link on a page"},
    // Resolution.
    {"//other.example/p", "https://a.example/b/c", "https://other.example/p", "protocol-relative"},
    {"", "http://a.example/p/q?x=1#f", "http://a.example/p/q?x=1", "empty link"},
    {" \t\u00A0\u3000", "http://a.example/p/q?x=1", "http://a.example/p/q?x=1", "white space"},
    {"#frag", "http://a.example/p/q?x=1", "http://a.example/p/q?x=1", "fragment only"},
    {"?y=2", "http://a.example/p/q?x=1", "http://a.example/p/q?y=2", "query only"},
    {"?", "http://a.example/p/q?x=1", "http://a.example/p/q?x=1", "? keeps the base query"},
    {"../../../x", "http://a.example/a/b/c", "http://a.example/x", "above the root"},
    {"d//e", "http://a.example/a/b/c", "http://a.example/a/b/d/e", "relative //"},
    {"./", "http://a.example/a/b/c", "http://a.example/a/b/", "current folder"},
    {"/x//y", "http://a.example/a/b/c", "http://a.example/x//y", "absolute // stays"},
    {"x", "http://a.example/a//b/c", "http://a.example/a/b/x", "base // collapses"},
    {"x", "http://a.example", "http://a.example/x", "base without path"},
    {"  /p \n", "http://a.example/q", "http://a.example/p", "trimmed with a base"},
    {"HTTPS://B.example/", "http://a.example/", "https://b.example/", "other scheme stands"},
    {"https:x", "http://a.example/d/", std::nullopt, "other scheme without authority"},
    {"x", "http://[::1/", std::nullopt, "base that cannot be split"},
    // Splitting.
    {"  http://a.example/p ", nullptr, "http://a.example/p%20", "no base: trailing space kept"},
    {"\x01 http://a.example/", nullptr, "http://a.example/", "leading controls removed"},
    {"http://exa\tmple.com/a\nb\r", nullptr, "http://example.com/ab", "tabs and breaks removed"},
    // Paths: escapes of unreserved characters are decoded, every other byte
    // is kept as linked (a server may tell "%2F" from "/", "%25" from "%").
    {"http://e.com/a%2fb", nullptr, "http://e.com/a%2Fb", "encoded slash kept"},
    {"http://e.com/caf%c3%a9", nullptr, "http://e.com/caf%C3%A9", "upper-case escapes"},
    {"http://e.com/caf\u00E9", nullptr, "http://e.com/caf%C3%A9", "raw letter encoded"},
    {"http://e.com/a b", nullptr, "http://e.com/a%20b", "space"},
    {"http://e.com/a[1]", nullptr, "http://e.com/a%5B1%5D", "brackets in path"},
    {"http://e.com/100%25", nullptr, "http://e.com/100%25", "encoded percent kept"},
    {"http://e.com/sale-50%25-off", nullptr, "http://e.com/sale-50%25-off", "percent in a word"},
    {"http://e.com/file%2541.html", nullptr, "http://e.com/file%2541.html", "decoded once never"},
    {"http://e.com/%FF", nullptr, "http://e.com/%FF", "a byte that is not UTF-8 kept"},
    {"http://e.com/caf%E9", nullptr, "http://e.com/caf%E9", "Latin-1 escape kept"},
    {"http://e.com/%7Euser", nullptr, "http://e.com/~user", "tilde decoded"},
    {"http://e.com/%41%2d%5F%2E", nullptr, "http://e.com/A-_.", "unreserved decoded"},
    {"http://e.com/50%off", nullptr, "http://e.com/50%off", "% without hex stays"},
    {"http://e.com/%C3\u00E9", nullptr, "http://e.com/%C3%C3%A9", "broken then raw"},
    {"http://e.com/\xE9t\xE9", nullptr, "http://e.com/%E9t%E9", "raw bytes escaped one by one"},
    {"http://e.com/a+b", nullptr, "http://e.com/a+b", "+ stays"},
    {"http://e.com/%3F%23", nullptr, "http://e.com/%3F%23", "? and # stay encoded"},
    {"http://e.com/%3f%3A", nullptr, "http://e.com/%3F%3A", "reserved escapes kept, hex upper"},
    {"http://e.com", nullptr, "http://e.com/", "empty path"},
    {"http://e.com/4%4%341", nullptr, "http://e.com/4%4%341", "no new escape after a stray %"},
    // Dot segments go after decoding, so one resource has one address.
    {"http://e.com/x/%2e%2e/%2e%2e/etc/passwd", nullptr, "http://e.com/etc/passwd", "encoded"},
    {"http://e.com/a/./b/../c", nullptr, "http://e.com/a/c", "absolute address"},
    {"http://e.com/a/.%2E/b", nullptr, "http://e.com/b", "half encoded"},
    {"http://e.com/a/%2e%2E", nullptr, "http://e.com/", "last segment"},
    {"http://e.com/a%2F..%2Fb", nullptr, "http://e.com/a%2F..%2Fb", "encoded slashes"},
    {"http://e.com/a/..b/.c", nullptr, "http://e.com/a/..b/.c", "dots inside names"},
    {"%2e%2e/x", "http://e.com/a/b/c", "http://e.com/a/x", "relative encoded dots"},
    // Queries and fragments.
    {"http://e.com/p?q=a b&\u00E9", nullptr, "http://e.com/p?q=a b&\u00E9", "query verbatim"},
    {"http://e.com/p?", nullptr, "http://e.com/p", "empty query dropped"},
    {"http://e.com/p#x?y", nullptr, "http://e.com/p", "? after # is fragment"},
    {"http://e.com/p?a=%41", nullptr, "http://e.com/p?a=%41", "query not decoded"},
};

TEST(Normalize, GivesTheNormalForm) {
  for (const auto& c : kNormalForms) {
    // The base must be tested before it is wrapped, because building a string_view from a null
    // pointer is undefined. The two calls also cover both ways of calling normalize.
    Maybe got = c.base ? normalize(c.url, std::string_view(c.base)) : normalize(c.url);
    EXPECT_EQ(got, c.expected) << c.why << ": " << c.url;
  }
}

// RFC 3986 section 6.2.2: addresses that differ only in these ways name
// one resource and share one normal form.
TEST(Normalize, FollowsTheRfcEquivalences) {
  const struct {
    const char* a;
    const char* b;
    const char* why;
  } kEquivalent[] = {
      // 6.2.2.1 case: scheme and host, and the hex digits of escapes.
      {"HTTP://www.Example.com/", "http://www.example.com/", "6.2.2.1 scheme and host"},
      {"http://e.com/a%c2%b1b", "http://e.com/a%C2%B1b", "6.2.2.1 hex digits"},
      // 6.2.2.2 escapes of unreserved characters.
      {"http://example.com/%7Esmith/home.html", "http://example.com/~smith/home.html",
       "6.2.2.2 tilde"},
      {"http://e.com/%41%42%43", "http://e.com/ABC", "6.2.2.2 letters"},
      // 6.2.2.3 dot segments.
      {"http://e.com/a/b/c/./../../g", "http://e.com/a/g", "6.2.2.3"},
      {"http://e.com/mid/content=5/../6", "http://e.com/mid/6", "5.2.4 example"},
      // 6.2.3 scheme-based: default port, empty path.
      {"http://example.com:80/", "http://example.com", "6.2.3 port and path"},
      {"http://example.com/", "http://example.com:/", "6.2.3 empty port"},
  };
  for (const auto& c : kEquivalent) {
    // Two refused addresses would also compare equal, as two empty optionals, so the next check is
    // needed to show that a normal form exists.
    EXPECT_EQ(normalize(c.a), normalize(c.b)) << c.why << ": " << c.a;
    EXPECT_TRUE(normalize(c.a).has_value()) << c.a;
  }
  // Reserved characters and their escapes are not equivalent: "/" splits a
  // path where "%2F" does not.
  const std::pair<const char*, const char*> kDistinct[] = {
      {"http://e.com/a%2Fb", "http://e.com/a/b"},
      {"http://e.com/100%25", "http://e.com/100%"},
      {"http://e.com/a%3Bb", "http://e.com/a;b"},
      {"http://e.com/caf%E9", "http://e.com/caf%EF%BF%BD"},
  };
  // The last pair guards against decoding with replacement: "%E9" alone is not valid UTF-8, and
  // "%EF%BF%BD" is the replacement character, so a lossy decoder would merge two different
  // addresses.
  for (const auto& [a, b] : kDistinct) EXPECT_NE(normalize(a), normalize(b)) << a << " " << b;
}

// Normalising twice must change nothing, otherwise one resource could be stored under two
// addresses depending on how often it passed through.
TEST(Normalize, AnswersANormalFormWithItself) {
  for (const auto& c : kNormalForms) {
    // A refused row has no form to feed back, and reading its empty optional would be undefined.
    if (!c.expected) continue;
    EXPECT_EQ(normalize(*c.expected), c.expected) << c.url;
  }
  // Paths made of the characters that interact (escapes, stray percent
  // signs, hex digits, dots, slashes, bytes that must be escaped): every
  // one of up to four characters from this alphabet.
  const std::string alphabet[] = {"%", "4", "1", "e", "2", ".", "/", "F", "\xC3", " "};
  // paths gathers everything, starting with the empty path, while layer holds just the strings of
  // the length reached so far.
  std::vector<std::string> paths{""};
  std::vector<std::string> layer{""};
  // Each round extends every string of the last layer by each of the 10 pieces, giving 1 + 10 +
  // 100 + 1000 + 10000 = 11111 paths. A further round would add 100000 more.
  for (int length = 1; length <= 4; ++length) {
    std::vector<std::string> next;
    for (const auto& p : layer)
      for (const auto& a : alphabet) next.push_back(p + a);
    // The copy into paths has to come before the swap, which hands the contents of next over to
    // layer.
    paths.insert(paths.end(), next.begin(), next.end());
    layer.swap(next);
  }
  for (const auto& p : paths) {
    Maybe once = normalize("http://e.com/" + p);
    // ASSERT ends the test here, because the next line reads the optional. Every path of this
    // alphabet must have a normal form, even with a stray "%" or a lone \xC3 byte.
    ASSERT_TRUE(once) << p;
    EXPECT_EQ(normalize(*once), once) << "path " << p;
  }
}

// The quick path answers only where the full rules give the same normal
// form, with a base or without: over every address of the tables above and
// a generated corpus crossing schemes, hosts, ports, paths, queries and
// fragments, among them the forms it must refuse.
std::vector<std::string> quick_path_corpus() {
  std::vector<std::string> out;
  for (const auto& c : kNormalForms) {
    // The address goes in as written and also in its normal form, so the corpus holds both untidy
    // input and the tidy input that the quick path is meant for.
    out.push_back(c.url);
    if (c.expected) out.push_back(*c.expected);
  }
  // Most of these references are relative and have no normal form alone; they become useful when a
  // test supplies a base.
  for (const auto& c : kRfcExamples) out.push_back(c.ref);
  // The last three schemes are near misses: upper case has to be folded, ftp has no normal form,
  // and "//" needs a base to supply its scheme.
  const char* schemes[] = {"http://", "https://", "HTTP://", "ftp://", "//"};
  const char* hosts[] = {"a_b-c.example", "A.example", "", "b\u00FCcher.de", "[::1]", "u@a.e"};
  // Crossing ports with schemes matters here: ":80" is dropped after http but kept after https,
  // and ":443" the other way round. ":08080" loses its zero, ":65536" is out of range and ":" is
  // an empty port.
  const char* ports[] = {"", ":80", ":443", ":8080", ":08080", ":65536", ":"};
  // Names such as "/.a/b." and "/..a" contain dots without being dot segments, so they sit beside
  // "/./a" and "/a/.." to catch a check that looks for dots too broadly or too narrowly.
  const char* paths[] = {"",       "/",      "/a/b",     "/a//b",    "/./a",       "/a/..",
                         "/a/../", "/.a/b.", "/..a",     "/%41",     "/%2e/",      "/a%2Fb",
                         "/a b",   "/a\\b",  "/~u/@x:y", "/$&'()*+", "/caf\u00E9", "/a\tb",
                         "/a[1]",  "/a\"b",  "/a|b",     "/."};
  const char* tails[] = {"", "?", "?a=b", "??", "?a=%41&b=/./", "?a b", "#", "#f?g", "?q#f", "?#f"};
  // The loops yield 5 * 6 * 7 * 22 * 10 = 46200 addresses. Each value added to a list multiplies
  // that number, and every test over the corpus pays for it.
  for (const char* scheme : schemes)
    for (const char* host : hosts)
      for (const char* port : ports)
        for (const char* path : paths)
          for (const char* tail : tails)
            out.push_back(std::string(scheme) + host + port + path + tail);
  // Characters at the very ends get their own entries, as the crossing above puts no space or
  // control character before the scheme and no line break or DEL after the path.
  for (std::string edge : {" http://a.example/", "http://a.example/ ", "\x01http://a.example/",
                           "http://a.example/\x7F", "http://a.example/\n"})
    out.push_back(edge);
  return out;
}

TEST(Normalize, QuickPathGivesWhatTheFullRulesGive) {
  // One base that can be used and one that cannot be split, so the shortcut must also agree with
  // the full rules about a failing base.
  const char* bases[] = {"http://a.example/d/e?x", "http://[::1/"};
  // The comparison inside the branch below runs only when the quick path answers. Without this
  // count a quick path that refused everything would pass.
  std::size_t quick = 0;
  for (const auto& url : quick_path_corpus()) {
    Maybe fast = quick_normal_form(url);
    if (fast) {
      ++quick;
      EXPECT_EQ(fast, normalize_in_full(url)) << url;
    }
    // This covers refused addresses too: normalize must then fall back and give the full result,
    // including an empty one.
    EXPECT_EQ(normalize(url), normalize_in_full(url)) << url;
    for (const char* base : bases) {
      EXPECT_EQ(normalize(url, std::string_view(base)), normalize_in_full(url, base))
          << url << " against " << base;
      // The overload that takes an already split base is checked with the first base alone,
      // because split_url throws for the second and leaves no parts to pass.
      try {
        SplitUrl parts = split_url(base);
        EXPECT_EQ(normalize(url, base, parts), normalize_in_full(url, base))
            << url << " against " << base;
      } catch (const UrlError&) {
      }
    }
  }
  // The corpus exercises the quick path as well as the refusals.
  EXPECT_GT(quick, 400u);
}

// The quick path does a little more than return its input: it adds a missing root slash, cuts the
// fragment and drops an empty query. Whatever needs folding, decoding, escaping or removal inside
// the address is refused, such as ":80" after http, whereas ":8080" passes.
TEST(Normalize, QuickPathAnswersTheCommonFormsAndRefusesTheRest) {
  const std::pair<const char*, Maybe> cases[] = {
      {"https://e.com/de/p1/", "https://e.com/de/p1/"},
      {"https://e.com", "https://e.com/"},
      {"https://e.com?q", "https://e.com/?q"},
      {"http://e.com:8080/a?b=c#top", "http://e.com:8080/a?b=c"},
      {"http://e.com/a?", "http://e.com/a"},
      {"http://e.com/a??", "http://e.com/a??"},
      {"http://E.com/", std::nullopt},
      {"http://e.com:80/", std::nullopt},
      {"http://e.com:080/", std::nullopt},
      {"http://e.com/a/../b", std::nullopt},
      {"http://e.com/%7E", std::nullopt},
      {"http://e.com/a b", std::nullopt},
      {"http://u@e.com/", std::nullopt},
      {"/relative", std::nullopt},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(quick_normal_form(url), expected) << url;
}

TEST(SameSite, AcceptsTheHostAndItsWwwForm) {
  struct {
    const char* url;
    const char* root;
    bool expected;
  } cases[] = {
      {"http://example.com/", "example.com", true},
      {"https://www.example.com:8443/x", "example.com", true},
      {"http://example.com/", "www.example.com", true},
      {"http://www.example.com/", "www.example.com", true},
      {"http://www.www.example.com/", "example.com", false},
      {"http://blog.example.com/", "example.com", false},
      {"http://badexample.com/", "example.com", false},
      {"http://wwwxexample.com/", "example.com", false},
      {"http://example.com.evil/", "example.com", false},
      {"/relative", "example.com", false},
  };
  // A relative address has no host and gives false instead of an error.
  for (const auto& c : cases)
    EXPECT_EQ(same_site(c.url, c.root), c.expected) << c.url << " against " << c.root;
}

// The quick reading of an address's host answers what splitting it answers,
// over the quick path's corpus and the hosts it names, with and without www.
TEST(SameSite, QuickHostGivesWhatSplittingGives) {
  const char* roots[] = {"a_b-c.example", "www.a_b-c.example", "a.example", "a.e", "127.0.0.1"};
  for (const auto& url : quick_path_corpus()) {
    for (const char* root : roots) {
      // Declared outside the try block because the comparison after it needs the value.
      bool split = false;
      try {
        split = same_site(split_url(url), root);
      } catch (const UrlError&) {
        // Where splitting fails, the quick reading has to fail in the same way; answering false
        // would hide a broken address. There is then no split result to compare, so the loop moves
        // on.
        EXPECT_THROW(same_site(url, root), UrlError) << url;
        continue;
      }
      EXPECT_EQ(same_site(url, root), split) << url << " against " << root;
    }
  }
}

// The caller must be ready for this error: same_site passes it on, while path_of and host_of
// answer the same kind of address with an empty string.
TEST(SameSite, PassesSplittingErrorsOn) {
  EXPECT_THROW(same_site("http://[::1/", "example.com"), UrlError);
}

// The one path reading every crawl part shares: sections, folder caps, the
// account's folders and the ledger's section filter.
TEST(PathOf, GivesThePathOrRootAndNothingForABrokenAddress) {
  struct {
    const char* url;
    const char* path;
  } cases[] = {
      {"http://e.com", "/"},
      {"http://e.com/", "/"},
      {"http://e.com/a/b?x=/y#/z", "/a/b"},
      {"http://e.com?q=/a", "/"},
      {"http://e.com#/frag", "/"},
      {"http://u:p@e.com:81/%2Fx/", "/%2Fx/"},
      {"http://[::1/x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(path_of(c.url), c.path) << c.url;
  // An Address carries its split in parts, and path_of and same_site accept those parts, so one
  // parse can serve both questions.
  Address a = parse_address("https://www.e.com/blog/x?y=1");
  EXPECT_EQ(path_of(a.parts), "/blog/x");
  EXPECT_TRUE(same_site(a.parts, "e.com"));
  // parse_address throws for a broken address, whereas path_of on its text gives "". Swapping one
  // for the other changes what a caller must handle.
  EXPECT_THROW(parse_address("http://[::1/x"), UrlError);
}

// The host every crawl part compares sites by: split_url's, or "" for an
// address without one or one that cannot be split.
TEST(HostOf, GivesTheSplitHostOrNothing) {
  // The host comes back lower-cased and without user information, port or brackets:
  // "[2001:DB8::1]:8080" gives "2001:db8::1". An empty string covers both a missing host and an
  // address that cannot be split, so callers cannot tell these apart.
  struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"http://E.com/x", "e.com"},
      {"https://u:p@Shop.Example:8443/a", "shop.example"},
      {"http://[2001:DB8::1]:8080/", "2001:db8::1"},
      {"http:///x", ""},
      {"/relative/path", ""},
      {"http://[::1/x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(host_of(c.url), c.host) << c.url;
}

// The URL account reads the path and query of the crawl's own split of a
// queued address, instead of splitting it again with the standard splitter:
// on every normal form the two give the same.
TEST(SplitUrl, AgreesWithTheStandardSplitOnNormalForms) {
  // Counts the comparisons made, since a loop that skipped every address would otherwise pass
  // without checking anything.
  std::size_t compared = 0;
  for (const auto& url : quick_path_corpus()) {
    const Maybe normal = normalize(url);
    // Agreement is required on normal forms alone; relative and refused addresses drop out here.
    if (!normal) continue;
    const SplitUrl ours = split_url(*normal);
    const UrlSplit standard = url_split(*normal);
    EXPECT_EQ(ours.path, standard.path) << *normal;
    EXPECT_EQ(ours.query, standard.query) << *normal;
    ++compared;
  }
  // The count is per corpus address, not per distinct form: the tails "" and "#" lead to the same
  // normal form and both count.
  EXPECT_GT(compared, 1000u);
}

// One address with every part present shows what is changed and what is kept: the scheme is
// lower-cased, and the authority stays whole with its user information, brackets and port.
TEST(SplitUrl, GivesPartsHostAndPort) {
  SplitUrl s = split_url("HTTP://u:p@[::1]:8080/p/q?x=1#f?g");
  EXPECT_EQ(s.scheme, "http");
  EXPECT_EQ(s.authority, "u:p@[::1]:8080");
  EXPECT_EQ(s.host, "::1");
  // The host is stored without its brackets, so this flag is what tells that they were there, for
  // instance when an address has to be put together again.
  EXPECT_TRUE(s.bracketed);
  // The port stays text at this stage.
  EXPECT_EQ(s.port_text, "8080");
  EXPECT_EQ(s.path, "/p/q");
  EXPECT_EQ(s.query, "x=1");
  // The fragment is cut off before the query is looked for, so the second "?" belongs to the
  // fragment and the query remains "x=1".
  EXPECT_EQ(s.fragment, "f?g");
  // A missing host is an empty optional here, not an empty string; host_of is the function that
  // turns it into "".
  EXPECT_FALSE(split_url("http://").host.has_value());
}

}  // namespace
}  // namespace zelto::crawl
