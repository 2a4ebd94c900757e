// The group's tables: the ids with their title phrases, the default levels,
// the country codes and the two patterns.
#include "tables.h"

#include "core/text.h"
#include "hreflang.h"

namespace zelto::checks::hreflang {

namespace {

// The 249 officially assigned ISO 3166-1 alpha-2 codes (no reserved or
// user-assigned code such as UK, EU or XK).
constexpr std::string_view kIso3166 =
    "AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM "
    "BN BO BQ BR BS BT BV BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX "
    "CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES ET FI FJ FK FM FO FR GA GB GD GE GF GG "
    "GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR "
    "IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV "
    "LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE "
    "NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM PN PR PS PT PW PY QA RE RO "
    "RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ TC TD TF "
    "TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF "
    "WS YE YT ZA ZM ZW";

// Takes the vector by value so that its strings can be moved into the set, which also sorts them
// and drops duplicates.
std::set<std::string> as_set(std::vector<std::string> codes) {
  return {std::make_move_iterator(codes.begin()), std::make_move_iterator(codes.end())};
}

}  // namespace

// Filled during start-up, so the initialiser of a global in another source file must not rely on
// it. The literal is split at white space, which is why each of its lines but the last ends with a
// space.
const std::set<std::string> ISO3166 = as_set(split_whitespace(kIso3166));

// Every id that page_checks, target_checks and return_checks store has a row here. The order is
// set by hand, with HR-042 last, so sorting the rows would change it. The extern declaration in
// the header gives this const table external linkage.
const Table EXPECT = {
    {"HR-001", "Canonicalized URL has incoming"},
    {"HR-002", "conflicts in page source"},
    {"HR-003", "Disallowed URL has incoming"},
    {"HR-005", "conflicting incoming"},
    {"HR-006", "two different languages"},
    {"HR-007", "multiple methods"},
    {"HR-009", "invalid outgoing"},
    {"HR-010", "lists itself"},
    {"HR-011", "multiple URLs"},
    {"HR-012", "broken URLs"},
    {"HR-013", "canonicalized URLs"},
    {"HR-014", "blocked by robots"},
    {"HR-015", "noindex URLs"},
    {"HR-016", "redirecting URLs"},
    {"HR-017", "relative URLs"},
    {"HR-019", "unsupported or misconfigured"},
    {"HR-020", "x-default"},
    {"HR-022", "locale home"},
    {"HR-024", "country value"},
    {"HR-025", "language value"},
    {"HR-026", "Invalid HTML lang"},
    {"HR-027", "Invalid incoming"},
    {"HR-028", "Mismatched hreflang"},
    {"HR-029", "fallback"},
    {"HR-030", "Missing hreflang annotations"},
    {"HR-031", "Missing HTML lang"},
    {"HR-032", "reciprocal"},
    {"HR-033", "Self Reference"},
    {"HR-034", "No x-default"},
    {"HR-036", "Noindex URL has incoming"},
    {"HR-037", "Non-200"},
    {"HR-038", "Non-Canonical Return"},
    {"HR-039", "Unlinked"},
    {"HR-040", "X-default points"},
    {"IN-056B", "return tag"},
    {"IN-071", "non-canonical URL"},
    {"HR-042", "only the page itself"},
};

// HR-007 has a default here, though its check also passes "review" or "fail" with each finding.
const Table SEVERITY = {
    {"HR-007", "review"}, {"HR-016", "fail"},   {"HR-020", "review"}, {"HR-029", "review"},
    {"HR-030", "review"}, {"HR-034", "review"}, {"HR-042", "review"},
};

// Any two letters pass as a locale; no language table is asked. "/de-AT/" matches, "/deu" and
// "/de/shoes" do not.
const Regex LOCALE_ROOT(R"(^/([a-z]{2}([-_][a-z]{2})?/?)?$)", Regex::IGNORECASE);
// The slash after the locale is required and the region takes a hyphen only. "/de-AT/shoes" gives
// "de-AT" and "/shoes", "/de/" gives "/", and "/de" does not match.
const Regex LOCALE_FOLDER(R"(^/([a-z]{2}(?:-[a-z]{2})?)(/.*)$)", Regex::IGNORECASE);
// [^>] keeps the search inside the start tag. The value needs at least one character, so lang=""
// gives no match.
const Regex HTML_LANG(R"re(<html\b[^>]*?\blang\s*=\s*["']?([A-Za-z0-9_-]+))re", Regex::IGNORECASE);

}  // namespace zelto::checks::hreflang
