// Regular expressions on PCRE2 (UTF, UCP, JIT) with Python's pattern syntax
// and re.sub replacement templates. Never use std::regex in this project.
//
// Every match runs under a match limit: a pattern with catastrophic
// backtracking on hostile input gives "no match" with limit_hit() set,
// never a hang and never an exception. In finditer/findall/sub/split the
// walk stops at the search that hit the limit: matches found before it are
// kept and sub copies the rest of the subject unchanged.
//
// Subjects that are not valid UTF-8: each ill-formed byte matches nothing
// (not ".", not a negated set); the valid text around it matches as usual
// and every offset is a byte offset into the subject as given, so sub and
// split keep those bytes unchanged. Offsets are bytes, not code points.
//
// Where this differs from Python's re:
//   - split() and findall() give "" for a group that did not take part
//     (Python gives None); findall() with two or more groups gives the whole
//     match (Python gives tuples).
//   - Under ASCII, IGNORECASE still folds non-ASCII letters (PCRE2 10.42).
//   - The ASCII flag cannot be limited to a group ("(?a:…)" is refused);
//     "(?a)" anywhere applies to the whole pattern. "\N{name}" is refused.
//   - Group indexes or names that do not exist make Match::group/start/end
//     throw zelto::Error (Python's IndexError).
//
//   Regex r(R"((?P<year>\d{4})-(\d\d))");
//   auto m = r.search("on 2024-05");      // m->group("year") == "2024"
//   r.sub(R"(\2/\g<year>)", "2024-05");   // "05/2024"
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelto {

// A successful match: spans are byte offsets into the subject.
class Match {
 public:
  // Group 0 is the whole match. An unmatched group gives "" / npos.
  std::string group(std::size_t index = 0) const;
  std::string group(std::string_view name) const;
  bool matched(std::size_t index) const;
  std::size_t start(std::size_t index = 0) const;
  std::size_t end(std::size_t index = 0) const;
  std::size_t groups() const;  // number of capture groups, without group 0
  // Python's m.groupdict(): unmatched groups are absent.
  std::vector<std::pair<std::string, std::optional<std::string>>> groupdict() const;

 private:
  friend class Regex;
  std::shared_ptr<const std::string> subject_;              // shared by the matches of one call
  std::vector<std::pair<std::size_t, std::size_t>> spans_;  // npos when unmatched
  std::shared_ptr<const std::vector<std::pair<std::string, std::size_t>>> names_;
};

class Regex {
 public:
  // Flags as in Python's re module.
  enum Flags : unsigned {
    NONE = 0,
    IGNORECASE = 1u << 0,
    MULTILINE = 1u << 1,
    DOTALL = 1u << 2,
    VERBOSE = 1u << 3,
    ASCII = 1u << 4,  // \w, \d, \s and case folding are ASCII only
  };

  // Default limits: enough for any sane pattern, small enough that a
  // catastrophic one gives up in milliseconds.
  static constexpr std::uint32_t kMatchLimit = 1'000'000;
  static constexpr std::uint32_t kDepthLimit = 10'000;

  // Compiles a Python-syntax pattern; throws PatternError with a sentence
  // naming the pattern and the position of the fault.
  explicit Regex(std::string_view pattern, unsigned flags = NONE);
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  Regex(const Regex&);
  Regex& operator=(const Regex&);

  const std::string& pattern() const;

  // Python's re.search / re.match / re.fullmatch from byte offset pos.
  std::optional<Match> search(std::string_view subject, std::size_t pos = 0) const;
  std::optional<Match> match(std::string_view subject, std::size_t pos = 0) const;
  std::optional<Match> fullmatch(std::string_view subject) const;
  // search(subject).has_value(), without copying the subject into a Match.
  bool test(std::string_view subject) const;

  // Python's re.finditer / re.findall (findall gives group 1 when there is one group).
  std::vector<Match> finditer(std::string_view subject) const;
  std::vector<std::string> findall(std::string_view subject) const;

  // Python's re.sub with a replacement template (\1, \g<1>, \g<name>, \n, \\),
  // count 0 = all. Throws PatternError for a bad template.
  std::string sub(std::string_view repl, std::string_view subject, std::size_t count = 0) const;

  // Python's re.split.
  std::vector<std::string> split(std::string_view subject, std::size_t maxsplit = 0) const;

  // True when the last search through this object gave up at the match
  // limit (the answer was then "no match (limit reached)").
  bool limit_hit() const;
  // How many searches through this object have hit the limit.
  std::uint64_t limit_hits() const;

 private:
  struct Impl;
  class Scanner;
  std::optional<Match> find(std::string_view subject, std::size_t pos, std::uint32_t options) const;
  Match make_match(std::shared_ptr<const std::string> subject, const std::size_t* spans) const;
  std::unique_ptr<Impl> impl_;
};

// Python's re.escape.
std::string regex_escape(std::string_view text);

}  // namespace zelto
