// descend_directly: "//name[test]" as "/descendant::name[test]" where the
// predicates cannot tell the two apart.
#include "html/xpath_descend.h"

#include <cctype>

namespace zelto::crawl {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Anywhere in a predicate, these make its answer depend on where the node
// stands among the others selected, or may (a variable may hold a number).
constexpr std::string_view kPositional[] = {"position(", "last(", "$"};

// How a predicate may start and still be a test of the node in hand when
// nothing at its top compares or joins: an attribute, a path, a text
// function, a node test. A number, or a function giving one, is a position.
constexpr std::string_view kTestStarts[] = {"@",
                                            ".",
                                            "/",
                                            "not(",
                                            "contains(",
                                            "starts-with(",
                                            "boolean(",
                                            "normalize-space(",
                                            "string(",
                                            "translate(",
                                            "concat(",
                                            "substring(",
                                            "substring-before(",
                                            "substring-after(",
                                            "lang(",
                                            "text(",
                                            "node(",
                                            "local-name(",
                                            "name("};

bool name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

bool space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The position just past the quoted text opening at i, npos when unclosed.
std::size_t past_quote(std::string_view s, std::size_t i) {
  const std::size_t close = s.find(s[i], i + 1);
  return close == npos ? npos : close + 1;
}

// The position just past the ']' closing the predicate that opens at i,
// npos when the brackets do not close in order.
std::size_t past_predicate(std::string_view s, std::size_t i) {
  int depth = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      i = past_quote(s, i);
      if (i == npos) return npos;
      continue;
    }
    if (c == '[' || c == '(') {
      ++depth;
    } else if (c == ']' || c == ')') {
      if (--depth == 0) return c == ']' ? i + 1 : npos;
      if (depth < 0) return npos;
    }
    ++i;
  }
  return npos;
}

// The position just past the name test at i ("*", "name", "prefix:name",
// "prefix:*"), or i when there is none.
std::size_t past_name_test(std::string_view s, std::size_t i) {
  if (i < s.size() && s[i] == '*') return i + 1;
  if (i >= s.size() || !name_start(s[i])) return i;
  std::size_t end = i + 1;
  while (end < s.size() && name_char(s[end])) ++end;
  if (end + 1 < s.size() && s[end] == ':' && s[end + 1] != ':') {
    if (s[end + 1] == '*') return end + 2;
    std::size_t local = end + 1;
    if (!name_start(s[local])) return i;
    while (local < s.size() && name_char(s[local])) ++local;
    return local;
  }
  return end;
}

// What the top level of a predicate's text holds, quotes and brackets
// skipped over.
struct Top {
  bool compares = false;  // = != < <= > >=, a boolean whatever its sides
  bool joins = false;     // "and" or "or", a boolean too
  bool counts = false;    // + - * div mod, a number
};

bool word_at(std::string_view s, std::size_t i, std::string_view word) {
  if (s.substr(i, word.size()) != word) return false;
  const bool before = i == 0 || space(s[i - 1]) || s[i - 1] == ')' || s[i - 1] == '\'' ||
                      s[i - 1] == '"' || s[i - 1] == ']';
  const std::size_t after = i + word.size();
  const bool then = after < s.size() && (space(s[after]) || s[after] == '(' || s[after] == '@' ||
                                         s[after] == '\'' || s[after] == '"');
  return before && then;
}

Top top_of(std::string_view s) {
  Top top;
  int depth = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      i = past_quote(s, i);
      if (i == npos) break;
      continue;
    }
    if (c == '[' || c == '(') {
      ++depth;
    } else if (c == ']' || c == ')') {
      --depth;
    } else if (depth == 0) {
      if (c == '=' || c == '<' || c == '>') top.compares = true;
      if (c == '+' || c == '*') top.counts = true;
      if (c == '-' && i > 0 && space(s[i - 1])) top.counts = true;
      if (word_at(s, i, "and") || word_at(s, i, "or")) top.joins = true;
      if (word_at(s, i, "div") || word_at(s, i, "mod")) top.counts = true;
    }
    ++i;
  }
  return top;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Whether a predicate (its text between the brackets) selects a node for
// what the node is, never for where it stands among the others.
bool tests_the_node(std::string_view inside) {
  for (std::string_view p : kPositional) {
    if (inside.find(p) != npos) return false;
  }
  inside = trimmed(inside);
  if (inside.empty()) return false;
  if (inside[0] == '.' && inside.size() > 1 && std::isdigit(static_cast<unsigned char>(inside[1])))
    return false;  // ".5", a number
  const Top top = top_of(inside);
  if (top.compares || top.joins) return true;
  if (top.counts) return false;
  for (std::string_view start : kTestStarts) {
    if (inside.substr(0, start.size()) == start) return true;
  }
  // A relative path: a name test or an axis ("a", "self::b"), not a call.
  const std::size_t end = past_name_test(inside, 0);
  return end > 0 && (end == inside.size() || inside[end] != '(');
}

// Where the predicates of the step whose name test ends at i end, when
// there are some and each tests the node alone; npos otherwise.
std::size_t past_node_tests(std::string_view s, std::size_t i) {
  std::size_t at = i;
  bool any = false;
  for (;;) {
    std::size_t open = at;
    while (open < s.size() && space(s[open])) ++open;
    if (open >= s.size() || s[open] != '[') break;
    const std::size_t end = past_predicate(s, open);
    if (end == npos || !tests_the_node(s.substr(open + 1, end - open - 2))) return npos;
    any = true;
    at = end;
  }
  return any ? at : npos;
}

}  // namespace

std::string descend_directly(std::string_view expr) {
  std::string out;
  out.reserve(expr.size() + 16);
  std::size_t i = 0;
  while (i < expr.size()) {
    const char c = expr[i];
    if (c == '\'' || c == '"') {
      const std::size_t end = past_quote(expr, i);
      if (end == npos) break;  // libxml2 reports the open quote
      out.append(expr.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '/' && i + 1 < expr.size() && expr[i + 1] == '/') {
      const std::size_t name_end = past_name_test(expr, i + 2);
      const bool step = name_end > i + 2 && (name_end >= expr.size() ||
                                             (expr[name_end] != '(' && expr[name_end] != ':'));
      if (step && past_node_tests(expr, name_end) != npos) {
        out += "/descendant::";
        i += 2;
        continue;
      }
      out += "//";
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  if (i < expr.size()) out.append(expr.substr(i));
  return out;
}

}  // namespace zelto::crawl
