// Code validation, the country and language tables against Debian's
// iso-codes, and the group's two path and body patterns.
#include <gtest/gtest.h>

#include <filesystem>

#include "audit/groups/hreflang/hreflang.h"
#include "audit/groups/hreflang/tables.h"
#include "core/files.h"
#include "core/json.h"

namespace zelto::checks::hreflang {
namespace {

namespace fs = std::filesystem;
const fs::path kIsoCodes = "/usr/share/iso-codes/json";

// Collects the two-letter codes of one iso-codes file, whose entries stand in a list under key,
// all in one letter case so that the set can be compared with a table directly.
std::set<std::string> alpha_2(const std::string& file, const std::string& key, bool lower_case) {
  std::set<std::string> out;
  Json j = loads(read_file(kIsoCodes / file));
  for (const auto& e : j.at(key)) {
    // Many ISO 639-2 languages have no two-letter code, and at() would throw on them.
    if (!e.contains("alpha_2")) continue;
    std::string code = e.at("alpha_2").get<std::string>();
    for (char& ch : code)
      ch = lower_case ? static_cast<char>(std::tolower(ch)) : static_cast<char>(std::toupper(ch));
    out.insert(code);
  }
  return out;
}

TEST(Tables, CountriesAndLanguagesEqualDebianIsoCodes) {
  // GTEST_SKIP leaves the test, so nothing below tries to open an absent file.
  if (!fs::exists(kIsoCodes / "iso_3166-1.json"))
    GTEST_SKIP() << "iso-codes is not installed (scripts/setup installs it)";
  EXPECT_EQ(ISO3166, alpha_2("iso_3166-1.json", "3166-1", false));
  EXPECT_EQ(ISO639_1, alpha_2("iso_639-2.json", "639-2", true));
  // Pins the size apart from the comparison above, which would still hold if the table and the
  // installed data grew together.
  EXPECT_EQ(ISO3166.size(), 249u);
  // The United Kingdom is GB in ISO 3166-1, which is why en-GB passes below while en-UK fails as a
  // country.
  for (const char* reserved : {"UK", "EU", "XK", "AN"})
    EXPECT_FALSE(ISO3166.count(reserved)) << reserved;
}

struct CodeCase {
  std::string code;
  std::string kind;  // "" accepted
  std::string message;
};

// The rows also fix how subtags are taken apart. In zh-Hans-419 the four letters are read as a
// script and 419 is then judged as the country. In zh-1234 four digits are no script, so they are
// the country. In en-Latn-Latn one script is used up and the second Latn is judged as a country.
// The hint about a region alone appears for us, which is a country code, and not for eng.
TEST(CodeProblem, JudgesEachCodeAsTheTableSays) {
  const std::vector<CodeCase> cases = {
      {"x-default", "", ""},
      {" X-Default ", "", ""},
      {"en", "", ""},
      {"EN", "", ""},
      {"en-GB", "", ""},
      {" en-GB ", "", ""},
      {"zh-Hant", "", ""},
      {"zh-hant-TW", "", ""},
      {"zh-Hant-TW", "", ""},
      {"sr-Latn-RS", "", ""},
      {"x_default", "form", "x_default: underscore instead of a hyphen"},
      {"en_US", "form", "en_US: underscore instead of a hyphen"},
      {"eng", "language", "eng: eng is not an ISO 639-1 language"},
      {"us", "language", "us: us is not an ISO 639-1 language (a region alone?)"},
      {"US-en", "language", "US-en: US is not an ISO 639-1 language (a region alone?)"},
      {"", "language", ":  is not an ISO 639-1 language"},
      {"es-419", "country", "es-419: 419 is not an ISO 3166-1 alpha-2 country"},
      {"en-UK", "country", "en-UK: UK is not an ISO 3166-1 alpha-2 country"},
      {"en-", "country", "en-:  is not an ISO 3166-1 alpha-2 country"},
      {"zh-1234", "country", "zh-1234: 1234 is not an ISO 3166-1 alpha-2 country"},
      {"en-GB-oxendict", "form", "en-GB-oxendict: too many subtags"},
      {"de-Latn-DE-1996", "form", "de-Latn-DE-1996: too many subtags"},
      {"en-Latn-Latn", "country", "en-Latn-Latn: Latn is not an ISO 3166-1 alpha-2 country"},
      {"zh-Hans-419", "country", "zh-Hans-419: 419 is not an ISO 3166-1 alpha-2 country"},
  };
  for (const auto& c : cases) {
    auto p = code_problem(c.code);
    if (c.kind.empty()) {
      // The message is read only when the expectation fails, which is exactly when p holds a
      // value.
      EXPECT_FALSE(p) << "'" << c.code << "' was refused: " << p->message;
      continue;
    }
    ASSERT_TRUE(p) << "'" << c.code << "' was accepted";
    EXPECT_EQ(p->kind, c.kind) << c.code;
    EXPECT_EQ(p->message, c.message) << c.code;
  }
}

// The pattern has to cover the whole path: two letters, optionally a hyphen or underscore with two
// more, and an optional final slash, in either case. So /de/x fails for what follows the folder,
// and /de-/ for the missing second part.
TEST(Patterns, LocaleRootMatchesOnlyRootsOfLocaleFolders) {
  for (const char* yes : {"/", "/de", "/de/", "/EN-us/", "/pt_br", "/de-at", "/de_AT/"}) {
    EXPECT_TRUE(LOCALE_ROOT.match(yes)) << yes;
  }
  for (const char* no : {"/deu/", "/de/x", "/de-/", "", "/d/", "/de/start"}) {
    EXPECT_FALSE(LOCALE_ROOT.match(no)) << no;
  }
}

// The value comes back in lower case, de-AT as de-at, and bytes that are not UTF-8 are dropped, so
// "en" followed by 0xFF 0xFE reads as en. An empty lang on the html tag stays empty; the lang of
// body does not stand in for it.
TEST(Patterns, HtmlLangReadsTheLangOfTheHtmlStartTag) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<!doctype html><HTML class=x LANG=de><head>", "de"},
      {"<html lang = 'de-AT'>", "de-at"},
      {"<html xml:lang=\"fr\">", "fr"},
      {"<p lang=de>no html tag</p>", ""},
      {"<html lang=\"\"><body lang=de>", ""},
      {"<html lang=\"en\xff\xfe\">", "en"},
  };
  for (const auto& [body, lang] : cases) EXPECT_EQ(probe_lang(body), lang) << body;
}

}  // namespace
}  // namespace zelto::checks::hreflang
