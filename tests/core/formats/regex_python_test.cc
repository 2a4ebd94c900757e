// Python's re module is the reference: every case runs through re.sub,
// re.split, re.finditer and re.findall there and through Regex here.
#include <gtest/gtest.h>

#include "core/regex.h"
#include "python_oracle.h"

namespace zelto {
namespace {

using nlohmann::json;

struct Case {
  const char* pattern;
  unsigned flags;
  const char* subject;
  const char* repl;
  std::size_t count;  // for sub and split (0 = all)
  const char* why;
};

const Case kCases[] = {
    {"x*", 0, "abxd", "-", 0, "empty matches beside a non-empty one (3.7 rules)"},
    {"", 0, "abc", "-", 0, "empty pattern matches between every character"},
    {"a|", 0, "bab", "-", 0, "alternation with an empty branch"},
    {"\\b", 0, "hello world", "|", 0, "word boundaries are empty matches"},
    {"(?P<word>\\w+)", 0, "héllo wörld ñ", "<\\g<word>>", 0, "named group in the template"},
    {"\\d+", 0, "a1b22c333 ٣٤", "#", 0, "\\d is Unicode by default"},
    {"\\d+", Regex::ASCII, "a1b22c333 ٣٤", "#", 0, "\\d is ASCII under the ASCII flag"},
    {"(?a)\\w+", 0, "héllo wörld", "[\\g<0>]", 0, "inline (?a)"},
    {"\\w+", 0, "漢字 かな _x9", "<\\g<0>>", 0, "\\w takes letters of every script"},
    {"\\s+", 0, "a \u00a0 b\u2003c\td", "_", 0, "Unicode blanks"},
    {"^\\s*$", Regex::MULTILINE, "a\n\n  \nb", "X", 0, "MULTILINE anchors"},
    {"(?m)^", 0, "a\nb\n", ">", 0, "inline (?m)"},
    {"$", Regex::MULTILINE, "a\nb\n", "X", 0, "$ before each newline and at the end"},
    {"a$", 0, "a\n", "X", 0, "$ matches before a final newline"},
    {"a\\Z", 0, "a\n", "X", 0, "\\Z is the very end, unlike PCRE's"},
    {"a\\Z", 0, "ba", "X", 0, "\\Z at the very end"},
    {".", 0, "a\nb", "_", 0, ". skips newlines"},
    {".", Regex::DOTALL, "a\nb", "_", 0, "DOTALL"},
    {"(?s)a.b", 0, "a\nb", "_", 0, "inline (?s)"},
    {"(?i)é", 0, "é É e", "x", 0, "case folding beyond ASCII"},
    {"HELLO", Regex::IGNORECASE, "hello Hello", "hi", 0, "IGNORECASE flag"},
    {"(a)|(b)", 0, "abc", "[\\1|\\2]", 0, "unmatched group gives empty text"},
    {"(\\w)(\\w)?", 0, "abc", "\\2\\1", 0, "optional group"},
    {"(a)(?P<n>b)?", 0, "a ab", "\\g<n>|\\g<1>", 0, "named and numbered"},
    {"(b)", 0, "abc", "\\n\\t\\\\\\g<1>\\061\\-", 0, "template escapes and octal"},
    {"(?x) a  b # a comment [\n c", 0, "abc abc", "X", 0, "verbose mode with a comment"},
    {"a b c", Regex::VERBOSE, "abc", "X", 0, "VERBOSE flag"},
    {"[ a]", Regex::VERBOSE, "x a", "X", 0, "blanks inside a set stay in verbose mode"},
    {"(\\s*)", 0, "a b", "_", 0, "empty groups in split"},
    {",\\s*", 0, "a, b,c,  d", ";", 2, "count and maxsplit"},
    {"(?<=a)b", 0, "abab cb", "B", 0, "lookbehind"},
    {"[[:alpha:]]+", 0, "al]]b:a]", "#", 0, "no POSIX classes: a set then ]+"},
    {"a{,2}", 0, "aaaaa", "X", 0, "{,n} quantifier"},
    {"\\u00e9+", 0, "café éé", "E", 0, "\\u escape"},
    {"\\U0001F600", 0, "a😀b", "!", 0, "\\U escape"},
    {"(?P<q>['\"]).*?(?P=q)", 0, "say \"hi\" and 'yo'", "Q", 0, "named back reference"},
    {"(\\d+)-(\\d+)", 0, "10-20 30-40", "\\2-\\1", 0, "swap numbered groups"},
    {"(?i:A)b", 0, "ab Ab AB", "X", 0, "scoped flag group"},
    {"(?:x|y)+?", 0, "xyx", "<\\g<0>>", 0, "lazy quantifier"},
    {"\\W+", 0, "a-b, c!", " ", 0, "non-word runs"},
    {"(a)*", 0, "aaa b", "<\\1>", 0, "repeated group keeps last"},
    {"[^a]", 0, "aé😀", "_", 0, "negated set takes whole code points"},
    {"a{,}", 0, "aab", "X", 0, "{,} is {0,}"},
    {"x{", 0, "x{ x{1", "X", 0, "a lone brace is text"},
    {"\\{,2}", 0, "{,2}", "X", 0, "an escaped brace is text"},
    {"(?x)a # (b [\n c", 0, "ac a c", "X", 0, "brackets inside a verbose comment"},
    {"(?i)σ", 0, "ΣσςS", "x", 0, "Greek sigma forms fold together"},
    {"\\bé\\w*", 0, "café éclair", "<\\g<0>>", 0, "Unicode word boundary"},
    {"\\\\Z", 0, "a\\Zb", "_", 0, "an escaped backslash before Z"},
};

const char* kScript = R"PY(
import json, re, sys
cases = json.load(open(sys.argv[1], encoding="utf-8"))
FLAGS = [re.IGNORECASE, re.MULTILINE, re.DOTALL, re.VERBOSE, re.ASCII]
out = []
def b(s, i):
    return len(s[:i].encode("utf-8"))
for c in cases:
    flags = 0
    for bit, f in enumerate(FLAGS):
        if c["flags"] & (1 << bit):
            flags |= f
    r = re.compile(c["pattern"], flags)
    s = c["subject"]
    it = []
    for m in r.finditer(s):
        it.append([[b(s, m.start(g)), b(s, m.end(g))] if m.start(g) >= 0 else None
                   for g in range(r.groups + 1)])
    fa = []
    for m in r.finditer(s):
        fa.append(m.group(1 if r.groups == 1 else 0) or "")
    out.append({
        "sub": r.sub(c["repl"], s, count=c["count"]),
        "split": [x if x is not None else "" for x in r.split(s, maxsplit=c["count"])],
        "finditer": it,
        "findall": fa,
    })
print(json.dumps(out))
)PY";

json spans_of(const Match& m) {
  json groups = json::array();
  for (std::size_t g = 0; g <= m.groups(); ++g) {
    groups.push_back(m.matched(g) ? json::array({m.start(g), m.end(g)}) : json());
  }
  return groups;
}

TEST(RegexPython, SubSplitFinditerFindallAgreeWithPython) {
  json input = json::array();
  for (const Case& c : kCases) {
    input.push_back({{"pattern", c.pattern},
                     {"flags", c.flags},
                     {"subject", c.subject},
                     {"repl", c.repl},
                     {"count", c.count}});
  }
  auto expected = testing::run_python(kScript, input);
  SKIP_WITHOUT_PYTHON(expected);
  ASSERT_EQ(expected->size(), std::size(kCases));
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    const json& want = (*expected)[i];
    SCOPED_TRACE(std::string("pattern ") + c.pattern + " on \"" + c.subject + "\": " + c.why);
    Regex r(c.pattern, c.flags);
    EXPECT_EQ(r.sub(c.repl, c.subject, c.count), want["sub"].get<std::string>());
    EXPECT_EQ(json(r.split(c.subject, c.count)), want["split"]);
    json got = json::array();
    for (const Match& m : r.finditer(c.subject)) got.push_back(spans_of(m));
    EXPECT_EQ(got, want["finditer"]);
    EXPECT_EQ(json(r.findall(c.subject)), want["findall"]);
    EXPECT_FALSE(r.limit_hit());
  }
}

TEST(RegexPython, EscapeAgreesWithPython) {
  const std::vector<std::string> texts = {"a.b*c",     "1+1=2?",   "(x)[y]{z}", "tab\there\nnl",
                                          "$^|\\&~#-", "é😀 plain", "a b",       "!\"%',/:;<=>@`"};
  auto expected = testing::run_python(R"PY(
import json, re, sys
print(json.dumps([re.escape(t) for t in json.load(open(sys.argv[1], encoding="utf-8"))]))
)PY",
                                      json(texts));
  SKIP_WITHOUT_PYTHON(expected);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(regex_escape(texts[i]), (*expected)[i].get<std::string>());
    // An escaped text matches itself and nothing longer.
    EXPECT_TRUE(Regex(regex_escape(texts[i])).fullmatch(texts[i])) << texts[i];
  }
}

}  // namespace
}  // namespace zelto
