#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>

#include "core/errors.h"
#include "core/regex.h"

namespace zelto {
namespace {

TEST(Regex, NamedGroupsAndGroupdict) {
  Regex r(R"((?P<year>\d{4})-(?P<month>\d\d)(?:-(?P<day>\d\d))?)");
  auto m = r.search("on 2024-05 or later");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->group(), "2024-05");
  EXPECT_EQ(m->group("year"), "2024");
  EXPECT_EQ(m->group(2), "05");
  EXPECT_EQ(m->start(), 3u);
  EXPECT_EQ(m->end(), 10u);
  EXPECT_EQ(m->groups(), 3u);
  EXPECT_FALSE(m->matched(3));
  EXPECT_EQ(m->start(3), std::string::npos);
  auto dict = m->groupdict();
  ASSERT_EQ(dict.size(), 3u);
  EXPECT_EQ(dict[0].first, "year");
  EXPECT_EQ(dict[1].second, "05");
  EXPECT_EQ(dict[2].first, "day");
  EXPECT_FALSE(dict[2].second.has_value());
  EXPECT_THROW(m->group(4), Error);
  EXPECT_THROW(m->group("nope"), Error);
  EXPECT_EQ(r.sub(R"(\g<month>/\g<year>)", "2024-05"), "05/2024");
}

TEST(Regex, SearchMatchFullmatchAndPosition) {
  Regex r("a|ab");
  EXPECT_EQ(r.fullmatch("ab")->group(), "ab");  // backtracks into the longer branch
  EXPECT_FALSE(r.fullmatch("abc"));
  EXPECT_FALSE(r.match("xab"));
  EXPECT_EQ(r.match("xab", 1)->start(), 1u);
  EXPECT_EQ(r.search("xxab", 2)->end(), 3u);
  EXPECT_FALSE(r.search("xxab", 3));
  EXPECT_FALSE(Regex("^b").search("ab", 1));  // ^ is the start of the subject, not pos
  EXPECT_EQ(Regex("").search("abc", 99)->start(), 3u);
  EXPECT_TRUE(Regex("(?i)STRASSE").test("strasse"));
}

TEST(Regex, FindallGivesTheOnlyGroupOrTheWholeMatch) {
  EXPECT_EQ(Regex(R"(k=(\w+))").findall("k=a k=b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Regex(R"(\d)").findall("a1b2"), (std::vector<std::string>{"1", "2"}));
}

struct BadPattern {
  const char* pattern;
  const char* says;
};

TEST(Regex, BadPatternsThrowASentenceWithThePosition) {
  const BadPattern cases[] = {
      {"(abc", "position 4"},
      {"a)", "position 1"},
      {"x**", "position 2"},
      {"[a", "position 2"},
      {"\\", "backslash ends the pattern"},
      {"(?L)a", "locale flag"},
      {"(?a:x)", "ASCII flag"},
      {"\\u12", "incomplete escape"},
      {"(?P<a>x)(?P<a>y)", "(?P<a>x)(?P<a>y)"},
  };
  for (const auto& c : cases) {
    try {
      Regex r(c.pattern);
      ADD_FAILURE() << c.pattern << " compiled";
    } catch (const PatternError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
      EXPECT_EQ(what.find("The regular expression"), 0u) << what;
    }
  }
}

TEST(Regex, BadTemplatesThrowPatternErrorEvenWithoutAMatch) {
  Regex r("(a)(?P<n>b)");
  const char* bad[] = {"\\3", "\\g<3>", "\\g<x", "\\g<>", "\\g<zz>", "\\q", "end\\", "\\g1"};
  for (const char* t : bad) {
    EXPECT_THROW(r.sub(t, "no match here"), PatternError) << t;
  }
  EXPECT_EQ(r.sub("\\g<0>\\g<2>\\2\\g<n>", "ab"), "abbbb");
  EXPECT_EQ(r.sub("\\08\\1\\101", "ab"), std::string("\0", 1) + "8aA");
}

// Hostile input against catastrophic backtracking: the answer is "no match"
// with the limit flag set, quickly, and the object stays usable.
TEST(Regex, CatastrophicPatternsStopAtTheLimit) {
  struct Case {
    const char* pattern;
    std::string subject;
  };
  const Case cases[] = {
      {"(a+)+$", std::string(5000, 'a') + "b"},
      {"(x+x+)+y", std::string(5000, 'x') + "zy"},
      {"(\\w+\\s?)+$", std::string(5000, 'w') + "!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    Regex r(c.pattern);
    EXPECT_FALSE(r.search(c.subject));
    EXPECT_TRUE(r.limit_hit());
    EXPECT_EQ(r.sub("-", c.subject), c.subject);  // nothing replaced past the limit
    EXPECT_TRUE(r.limit_hit());
    EXPECT_TRUE(r.finditer(c.subject).empty());
    EXPECT_EQ(r.limit_hits(), 3u);
    EXPECT_FALSE(r.search(c.subject.substr(c.subject.size() - 12)));
    EXPECT_FALSE(r.limit_hit());  // the flag tells about the last search only
  }
}

// Invalid UTF-8 bytes match nothing, text around them matches as usual and
// offsets are into the subject as given.
TEST(Regex, InvalidUtf8BytesMatchNothing) {
  std::string subject =
      "ab\xff"
      "cd\xc3";
  Regex dot(".");
  auto all = dot.finditer(subject);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2].start(), 3u);
  EXPECT_EQ(dot.sub("X", subject),
            "XX\xff"
            "XX\xc3");
  EXPECT_FALSE(Regex("[^a-z]").search(subject));
  EXPECT_EQ(Regex("c").split(subject), (std::vector<std::string>{"ab\xff", "d\xc3"}));
  EXPECT_FALSE(dot.limit_hit());
}

TEST(Regex, CopiesAreIndependentAndMovesKeepThePattern) {
  Regex a("(?i)x+", 0);
  Regex b(a);
  EXPECT_EQ(b.pattern(), "(?i)x+");
  EXPECT_EQ(b.sub("-", "aXxb"), "a-b");
  Regex c(std::move(a));
  EXPECT_EQ(c.sub("-", "xx"), "-");
  Regex d("q");
  d = b;
  EXPECT_EQ(d.sub("-", "X"), "-");
  Regex hostile("(a+)+$");
  Regex copy = hostile;
  (void)hostile.search(std::string(3000, 'a') + "b");
  EXPECT_TRUE(hostile.limit_hit());
  EXPECT_FALSE(copy.limit_hit());
}

TEST(Regex, OneObjectSearchedFromManyThreads) {
  Regex r(R"((\w+)@(\w+)\.com)");
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::string who = "user" + std::to_string(t);
      for (int i = 0; i < 500; ++i) {
        auto m = r.search("mail " + who + "@host.com now");
        if (m && m->group(1) == who) ++ok[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int n : ok) EXPECT_EQ(n, 500);
}

// Searches made while a thread or the process ends, after the thread's own
// match context is gone, still run with the usual limits.
const Regex& late_pattern() {
  static const Regex* r = new Regex(R"((\w+)@(\w+)\.com)");
  return *r;
}

bool late_search_finds() {
  auto m = late_pattern().search("mail late@host.com now");
  return m && m->group(1) == "late";
}

struct SearchWhenDestroyed {
  std::atomic<int>* found;
  ~SearchWhenDestroyed() { found->store(late_search_finds() ? 1 : 2); }
};

TEST(Regex, SearchesWhileAThreadOrTheProcessEnds) {
  std::atomic<int> found{0};
  std::thread([&] {
    // Made before the first search, so destroyed after the thread's context.
    thread_local SearchWhenDestroyed last{&found};
    EXPECT_TRUE(late_search_finds());
  }).join();
  EXPECT_EQ(found.load(), 1);

  EXPECT_EXIT(
      {
        late_search_finds();
        std::atexit([] { std::_Exit(late_search_finds() ? 0 : 3); });
        std::exit(4);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Regex, SplitKeepsGroupsAndHonoursMaxsplit) {
  Regex r(R"(([,;]))");
  EXPECT_EQ(r.split("a,b;c"), (std::vector<std::string>{"a", ",", "b", ";", "c"}));
  EXPECT_EQ(r.split("a,b;c", 1), (std::vector<std::string>{"a", ",", "b;c"}));
  EXPECT_EQ(Regex("x").split(""), (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace zelto

namespace zelto {
namespace {

// Random patterns and subjects: compiling gives a Regex or a PatternError,
// and searching never throws, whatever the bytes.
TEST(Regex, RandomPatternsOnlyGivePatternErrors) {
  const std::vector<std::string> pool = {
      "a",      "b",           "é",     ".",    "*",       "+",           "?",     "{",    "}",
      "{,2}",   "{1,",         "(",     ")",    "(?P<n>",  "(?P=n)",      "[",     "]",    "[^",
      "\\",     "\\Z",         "\\d",   "\\w",  "\\u00e9", "\\U0001F600", "\\u12", "(?i)", "(?a)",
      "(?x)",   "(?s:",        "(?#c)", "#",    "\n",      "|",           "^",     "$",    "\\1",
      "(?<=a)", "[[:alpha:]]", "\xff",  "\xc3", "(?",      "(?-i:",       "\\g<1>"};
  std::mt19937 rng(7);
  int compiled = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string pattern;
    for (int k = rng() % 6; k >= 0; --k) pattern += pool[rng() % pool.size()];
    std::string subject;
    for (int k = rng() % 12; k >= 0; --k) subject += pool[rng() % pool.size()];
    try {
      Regex r(pattern, rng() % 32);
      ++compiled;
      (void)r.finditer(subject);
      (void)r.split(subject);
      (void)r.sub("<\\g<0>>", subject);
      (void)r.fullmatch(subject);
    } catch (const PatternError&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "pattern " << pattern << ": " << e.what();
    }
  }
  EXPECT_GT(compiled, 100);
}

}  // namespace
}  // namespace zelto
