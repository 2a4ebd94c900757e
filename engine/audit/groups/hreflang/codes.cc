// Judging one hreflang code.
#include "hreflang.h"
#include "text.h"

namespace zelto::checks::hreflang {

namespace {

// Judges one hreflang code and returns the first problem found, or nullopt when it passes. The
// code is stripped, x-default is accepted in any case, and the rest is split at hyphens and tested
// in order: language, an optional four-letter script, then at most one country.
bool letters(std::string_view s) {
  for (char ch : s) {
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) return false;
  }
  return true;
}

// Yields at least one part, even for an empty code, so front() is valid; "en--us" keeps its empty
// middle part.
std::vector<std::string> subtags(const std::string& code) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (true) {
    auto dash = code.find('-', at);
    out.push_back(code.substr(at, dash == std::string::npos ? std::string::npos : dash - at));
    if (dash == std::string::npos) return out;
    at = dash + 1;
  }
}

}  // namespace

std::optional<CodeProblem> code_problem(std::string_view code) {
  const std::string s = strip(code);
  if (lower(s) == "x-default") return std::nullopt;
  // Tested before splitting, or "en_US" would be reported as an unknown language.
  if (s.find('_') != std::string::npos)
    return CodeProblem{"form", s + ": underscore instead of a hyphen"};
  std::vector<std::string> tags = subtags(s);
  const std::string& lang = tags.front();
  if (lang.size() != 2 || !ISO639_1.count(lower(lang))) {
    std::string hint = ISO3166.count(upper(lang)) ? " (a region alone?)" : "";
    return CodeProblem{"language", s + ": " + lang + " is not an ISO 639-1 language" + hint};
  }
  std::vector<std::string> rest(tags.begin() + 1, tags.end());
  // zh-Hant-TW drops Hant and leaves TW to be judged as the country. The script is recognised by
  // shape alone, not looked up.
  if (!rest.empty() && rest.front().size() == 4 && letters(rest.front())) rest.erase(rest.begin());
  if (rest.size() > 1) return CodeProblem{"form", s + ": too many subtags"};
  if (rest.size() == 1 && (rest[0].size() != 2 || !ISO3166.count(upper(rest[0])))) {
    return CodeProblem{"country", s + ": " + rest[0] + " is not an ISO 3166-1 alpha-2 country"};
  }
  return std::nullopt;
}

}  // namespace zelto::checks::hreflang
