// What the hreflang group offers other groups and tools.
//
//   auto p = code_problem("en-UK");   // {"country", "en-UK: UK is not an ISO 3166-1 alpha-2
//   country"} auto o = accept_language(c);      // nullopt: the crawl ran no Accept-Language test
//
// code_problem accepts "x-default" and language[-Script][-COUNTRY], the
// language from ISO 639-1, the script any four letters and the country an
// assigned ISO 3166-1 alpha-2 code; anything else gets (kind, message) with
// kind "form", "language" or "country". Letters are ASCII letters.
//
// accept_language judges the crawl's Accept-Language probes (purpose
// "accept-language <variant>", variant "none" for the request without the
// header): a URL whose answer with some language differs from the answer
// without one, by redirect, status class or html lang, is a finding.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audit/base/checks_base.h"

namespace zelto::checks::hreflang {

// The assigned ISO 3166-1 alpha-2 country codes, upper case.
extern const std::set<std::string> ISO3166;

struct CodeProblem {
  std::string kind;
  std::string message;
};
std::optional<CodeProblem> code_problem(std::string_view code);

// The html lang of a raw answer body, lower case; "" when none is found.
std::string probe_lang(std::string_view body);

// nullopt when no probe row belongs to the Accept-Language test.
std::optional<Final> accept_language(Crawl& c);
// The same over given rows; scope is the text the crawl stored under the
// setting "accept_language" ("" for the default wording).
std::optional<Final> accept_language(const std::vector<Probe>& rows, std::string_view scope);

}  // namespace zelto::checks::hreflang
