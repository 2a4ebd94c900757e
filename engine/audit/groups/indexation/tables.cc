/*
 * Defines the constants that the indexation checks read: id tables, robots vocabularies and the
 * patterns run over URLs, page text and hosts. Nearly all are literals; only the hosting pattern
 * is computed, from the domain list above it. Within one source file, globals initialise in order
 * of definition, so that list has to stay ahead of the pattern. Across source files the order is
 * unspecified, so no other file's static initialiser may read these tables. For a link target,
 * leaky_host() tries the address, top-level and hosting patterns first, and the environment words
 * last.
 */
#include "tables.h"

namespace zelto::checks::indexation {

// Holds the same ids as ORDER, in another sequence, so an id added to or dropped from one belongs
// in both. A trailing B makes a separate check, not a variant: IN-009 is "relative" while IN-009B
// is "Paginated parameter", so ids must be compared whole.
const Table EXPECT = {
    {"IN-001", "noscript"},
    {"IN-001B", "Broken internal"},
    {"IN-002", "includes an image"},
    {"IN-004", "invalid HTML"},
    {"IN-005", "multiple <title>"},
    {"IN-006", "Not First"},
    {"IN-069", "not the first"},
    {"IN-090", "Base URL malformed"},
    {"IN-009", "relative"},
    {"IN-010", "malformed"},
    {"IN-011", "loop"},
    {"IN-015", "outside of head"},
    {"IN-016", "different internal"},
    {"IN-017", "disallowed"},
    {"IN-018", "noindex URL"},
    {"IN-019", "redirecting"},
    {"IN-020", "5XX"},
    {"IN-021", "Not Found"},
    {"IN-022", "another canonicalized"},
    {"IN-023", "external"},
    {"IN-024", "homepage"},
    {"IN-025", "HTTP version"},
    {"IN-026", "instead of a 301"},
    {"IN-026B", "both HTTP and HTTPS"},
    {"IN-027", "HTML and HTTP header"},
    {"IN-028", "noindex, nofollow"},
    {"IN-029B", "Conflicting language"},
    {"IN-030", "Disallowed image"},
    {"IN-031", "JavaScript"},
    {"IN-032", "Style Sheet"},
    {"IN-036", "noindex and nofollow"},
    {"IN-039", "translated"},
    {"IN-040", "Disallowed URLs"},
    {"IN-043", "via a canonical"},
    {"IN-044B", "noindex,follow"},
    {"IN-045B", "via a redirect"},
    {"IN-046B", "isolated URLs"},
    {"IN-047", "outside of"},
    {"IN-048", "Mismatched canonical"},
    {"IN-049", "Mismatched noindex"},
    {"IN-091", "<body> start tag"},
    {"IN-092", "<head> start tag"},
    {"IN-052", "Missing Canonical"},
    {"IN-053", "charset"},
    {"IN-054", "language declaration"},
    {"IN-093", "viewport"},
    {"IN-057", "Multiple <body>"},
    {"IN-058", "Multiple <head>"},
    {"IN-059", "Multiple base"},
    {"IN-060", "Multiple canonical"},
    {"IN-061", "nofollow directives"},
    {"IN-062", "noindex directives"},
    {"IN-094", "rel=next"},
    {"IN-063", "mismatched base"},
    {"IN-064", "mismatched canonical"},
    {"IN-095", "Nofollow directive"},
    {"IN-065", "Nofollow in HTML"},
    {"IN-096", "NoImageIndex"},
    {"IN-097", "Noindex directive"},
    {"IN-067", "Noindex in HTML"},
    {"IN-098", "non-200"},
    {"IN-099", "non-indexable"},
    {"IN-100", "'none'"},
    {"IN-101", "NoSnippet"},
    {"IN-102", "NoTranslate"},
    {"IN-103", "loops back"},
    {"IN-104", "crawlable"},
    {"IN-007", "question mark"},
    {"IN-008", "more than three"},
    {"IN-009B", "Paginated parameter"},
    {"IN-010B", "repetitive parameters"},
    {"IN-011B", "search or filter"},
    {"IN-012B", "sort parameters"},
    {"IN-105", "reciprocate"},
    {"IN-106", "Unavailable_After"},
    {"IN-107", "no internal"},
    {"IN-015B", "double"},
    {"IN-072B", "GET search"},
    {"IN-016B", "Google Analytics"},
    {"IN-017B", "Tag Manager"},
    {"IN-018B", "analytics tag"},
    {"IN-020B", "Non-ASCII"},
    {"IN-021B", "repetitive elements"},
    {"IN-022B", "repetitive path"},
    {"IN-023B", "underscore"},
    {"IN-024B", "upper case"},
    {"IN-025B", "whitespace"},
    {"IN-073B", "only has nofollow"},
    {"IN-027B", "bookmark"},
    {"IN-028B", "115"},
    {"IN-074B", "Fragment Tag"},
    {"IN-075B", "AJAX Crawling Scheme URLs"},
    {"IN-076", "invalid HTML attributes"},
    {"IN-077", "beyond rel"},
    {"IN-078", "soft 404 phrases"},
    {"IN-079", "session ID"},
    {"IN-080", "tracking parameters"},
    {"IN-081", "Fragment"},
    {"IN-082", "Invalid Attribute"},
    {"IN-083", "Soft 404 Pages"},
    {"IN-084", "noodp"},
    {"IN-088", "GA Tracking"},
    {"IN-089", "Resource Over 2MB"},
    {"IN-038", "2MB"},
    {"IN-108", "invalid syntax"},
    {"IN-109", "Base tag"},
    {"IN-111", "misspelled"},
    {"IN-114", "punctuation"},
    {"IN-115", "hyphens"},
    {"RO-001", "unreachable"},
    {"TE-036", "Crawl-delay"},
    {"IN-118", "error and debug"},
    {"IN-119", "noydir"},
    {"IN-120", "5xx"},
    {"IN-121", "template code"},
    {"IN-122", "staging"},
    {"IN-123", "SafeSearch"},
};

// Lists only some of the ids in EXPECT. IN-122 is the one set to "fail"; the rest here are
// "review".
const Table SEVERITY = {
    {"IN-122", "fail"},    {"IN-031", "review"}, {"IN-032", "review"},  {"IN-030", "review"},
    {"IN-095", "review"},  {"IN-096", "review"}, {"IN-097", "review"},  {"IN-100", "review"},
    {"IN-101", "review"},  {"IN-102", "review"}, {"IN-011B", "review"}, {"IN-012B", "review"},
    {"IN-072B", "review"}, {"IN-078", "review"}, {"IN-083", "review"},  {"IN-024", "review"},
    {"IN-091", "review"},  {"TE-036", "review"}, {"IN-009B", "review"}, {"IN-018B", "review"},
    {"IN-119", "review"},  {"IN-123", "review"},
};

// The sequence is not numeric: IN-026B comes before IN-026, and IN-073B sits between IN-045B and
// IN-046B. Sorting the list would change the order of the checks.
const std::vector<std::string> ORDER = {
    "IN-001",  "IN-002",  "IN-004",  "IN-005",  "IN-006",  "IN-069",  "IN-090",  "IN-009",
    "IN-010",  "IN-011",  "IN-015",  "IN-016",  "IN-017",  "IN-018",  "IN-019",  "IN-020",
    "IN-021",  "IN-022",  "IN-023",  "IN-024",  "IN-025",  "IN-026B", "IN-026",  "IN-027",
    "IN-028",  "IN-029B", "IN-030",  "IN-031",  "IN-032",  "IN-036",  "IN-039",  "IN-040",
    "IN-043",  "IN-044B", "IN-045B", "IN-073B", "IN-046B", "IN-047",  "IN-048",  "IN-049",
    "IN-091",  "IN-092",  "IN-052",  "IN-053",  "IN-054",  "IN-093",  "IN-057",  "IN-058",
    "IN-059",  "IN-063",  "IN-060",  "IN-064",  "IN-061",  "IN-062",  "IN-094",  "IN-065",
    "IN-067",  "IN-095",  "IN-096",  "IN-097",  "IN-100",  "IN-101",  "IN-102",  "IN-084",
    "IN-119",  "IN-118",  "IN-121",  "IN-123",  "IN-111",  "IN-106",  "IN-098",  "IN-099",
    "IN-103",  "IN-105",  "IN-104",  "IN-107",  "IN-007",  "IN-008",  "IN-009B", "IN-010B",
    "IN-011B", "IN-012B", "IN-079",  "IN-015B", "IN-021B", "IN-022B", "IN-023B", "IN-024B",
    "IN-028B", "IN-114",  "IN-115",  "IN-080",  "IN-088",  "IN-020B", "IN-025B", "IN-075B",
    "IN-027B", "IN-074B", "IN-076",  "IN-082",  "IN-077",  "IN-081",  "IN-078",  "IN-083",
    "IN-016B", "IN-017B", "IN-018B", "IN-072B", "IN-038",  "IN-089",  "IN-109",  "IN-001B",
    "IN-120",  "IN-122",  "RO-001",  "IN-108",  "TE-036",
};

// Unlike the name patterns below, this one runs over a URL, since it needs the ? or & and the
// value: "?page=2" matches, "?mypage=2" and "?page=two" do not.
const Regex PAGE_PARAM(R"([?&](page|paged|pg)=\d+)", Regex::IGNORECASE);

// The $ closes only the first alternative, so listed names must match whole while filter_ is a
// prefix: "size" and "filter_size" match, "sizes" does not.
const Regex SEARCH(
    R"(^(q|s|query|search|keyword|keywords|filter|filters|f|facet|brand|color|colour|size|price|min_price|max_price)$|^filter_)",
    Regex::IGNORECASE);

const Regex SORT(R"(^(sort|sortby|sort_by|order|orderby|order_by|dir|direction)$)",
                 Regex::IGNORECASE);

// Classic ASP appends random letters to its session cookie name, hence the open end after
// aspsessionid; the other names must match whole.
const Regex SESSION(
    R"(^(sid|sessionid|session_id|jsessionid|phpsessid|aspsessionid\w*|cfid|cftoken)$)",
    Regex::IGNORECASE);

const Regex TRACKING(
    R"(^(utm_\w+|gclid|gclsrc|dclid|fbclid|msclkid|mc_cid|mc_eid|_ga|_gl|yclid|_hsenc|_hsmi|igshid|ttclid|twclid|wbraid|gbraid)$)",
    Regex::IGNORECASE);

// The word boundaries stop a match inside a longer run: an id with 13 characters after "G-" fails
// instead of matching on its first 12.
const Regex GA_ID(R"(\b(G-[A-Z0-9]{6,12}|UA-\d{4,10}-\d{1,4})\b)");

const Regex GTM_ID(R"(\bGTM-[A-Z0-9]{4,9}\b)");

// Narrower than TRACKING: utm_source matches both, gclid only TRACKING.
const Regex GA_TRACK(R"(^(utm_\w+|_ga|_gl)$)", Regex::IGNORECASE);

// A bare 404 is not enough, as it may be a price or a room number: "404 error" and "error 404"
// match, "Room 404" does not.
const Regex SOFT404(
    R"(page not found|not found|\berror\s*404\b|\b404\s*(error|page|not found)\b|no longer available|doesn.t exist|does not exist|nothing (was )?found|no results found|page (is )?unavailable)",
    Regex::IGNORECASE);

// Words such as Warning also occur in ordinary prose, so they count only when a .php path and a
// line number follow on the same line, with at most 300 characters between: "Warning: wet floor"
// does not match.
const Regex DEBUG(
    R"(((Fatal error|Parse error|Warning|Notice|Deprecated|Catchable fatal error)\s*:[^\n]{0,300}? in \S+\.php on line \d+|Stack trace:\s*#0|Traceback \(most recent call last\):\s*File \"))");

const Regex DEBUG_CODES(
    R"((Traceback \(most recent call last\)|Uncaught (Exception|Error|TypeError)\b|SQLSTATE\[\w+\]|You have an error in your SQL syntax|Microsoft OLE DB Provider|ORA-\d{5}))");

// The length limits and narrow character sets keep a stray opening brace from pairing with a
// distant closing one. "{{ product.title }}" matches; "{{ a + b }}" does not, + being outside the
// set.
const Regex TOKENS(
    R"(\{\{\s*[\w$.\[\]'\"|: -]{1,60}?\s*\}\}|\{%-?\s*(?:if|for|end\w*|block|include|else)\b[^%]{0,60}%\}|\$\{[\w.$\[\]]{1,40}\}|\[object [A-Z][A-Za-z]*\]|%%[A-Z_]{3,30}%%)");

const Regex FRAMEWORK(
    R"(\bng-(?:app|version|controller)\b|\bv-cloak\b|\bdata-v-[0-9a-f]{6,}|\bx-data\b|__NUXT__|ng-cloak)");

const Regex LEAKY_ADDRESS(
    R"(^(?:localhost|127\.\d+\.\d+\.\d+|0\.0\.0\.0|10\.\d+\.\d+\.\d+|192\.168\.\d+\.\d+|172\.(?:1[6-9]|2\d|3[01])\.\d+\.\d+)$)",
    Regex::IGNORECASE);

const Regex LEAKY_ENV(
    R"((?:^|\.)(?:staging|stage|stg|dev|devel|develop|development|qa|uat|preprod|pre-prod|sandbox|test|testing)(?:[\d_-][\w-]*)?\.)",
    Regex::IGNORECASE);

const Regex LEAKY_TLD(R"(\.(?:local|localhost|test|internal)$)", Regex::IGNORECASE);

// Domains go in without a leading dot, because hosting_pattern() and hosted_preview() add it.
const std::vector<std::pair<std::string, std::string>> HOSTING = {
    {"vercel.app", "Vercel: every deployment and branch preview"},
    {"netlify.app", "Netlify: site and deploy-preview subdomains"},
    {"herokuapp.com", "Heroku: apps before a custom domain"},
    {"wpengine.com", "WP Engine: install subdomains of the older platform"},
    {"wpenginepowered.com", "WP Engine: install subdomains of the current platform"},
    {"kinsta.cloud", "Kinsta: temporary and staging site domains"},
    {"myshopify.com", "Shopify: the store's own platform domain"},
    {"webflow.io", "Webflow: the staging domain every site is published to first"},
    {"azurewebsites.net", "Azure App Service: default app and deployment-slot hosts"},
    {"ngrok.io", "ngrok: tunnels to a developer's machine (older domain)"},
    {"ngrok-free.app", "ngrok: tunnels to a developer's machine (free plan)"},
    {"github.io", "GitHub Pages: project and preview pages"},
};

namespace {
std::string hosting_pattern() {
  std::string alts;
  for (const auto& [domain, why] : HOSTING) {
    std::string escaped;
    // Unescaped, the dot in vercel.app would match any character. Letters, digits and hyphens
    // stand for themselves here.
    for (char ch : domain) escaped += ch == '.' ? std::string("\\.") : std::string(1, ch);
    // No bar precedes the first domain; an empty alternative would match any host ending in a dot.
    alts += (alts.empty() ? "" : "|") + escaped;
  }
  // The leading dot demands a label before the service's domain: shop.vercel.app matches,
  // vercel.app and myvercel.app do not.
  return "\\.(?:" + alts + ")$";
}
}  // namespace

const Regex LEAKY_HOSTING(hosting_pattern(), Regex::IGNORECASE);

// Each entry must also be in HOSTING, since hosted_preview() returns false on a LEAKY_HOSTING miss
// before it looks here.
const std::vector<std::string> TUNNELS = {"ngrok.io", "ngrok-free.app"};

// Lookups in these sets are exact and the entries lower case, so a directive has to be lower-cased
// and trimmed first.
const std::set<std::string> ROBOTS_OK = {
    "all",       "index",     "follow",          "noindex",     "nofollow",
    "none",      "nosnippet", "indexifembedded", "notranslate", "noimageindex",
    "noarchive", "nocache",   "noodp",           "noydir",      "nositelinkssearchbox"};

const std::set<std::string> ROBOTS_KEYED = {"max-snippet", "max-image-preview", "max-video-preview",
                                            "unavailable_after"};

const Regex MALFORMED(R"(^https?(?!://)[:/]|[{}<>\s\"]|\$\{|%7B%7B)", Regex::IGNORECASE);

const Regex RATING(R"(\badult\b|RTA-5042-1996-1400-1577-RTA|\bmature\b)", Regex::IGNORECASE);

const Regex AGE_GATE(
    R"(\b(?:are you (?:18|21)(?: years)?(?: or older| years old| years of age)?|must be (?:at least )?(?:18|21)|(?:18|21)\+ only|age verification|verify your age|enter your (?:date of birth|birth ?date|birthday)|confirm (?:that )?you are (?:of legal age|over (?:18|21)|(?:18|21) or older)|of legal (?:drinking )?age to enter)\b)",
    Regex::IGNORECASE);

const std::vector<std::string> ROBOTS_FIELDS = {"sitemap", "crawl-delay",    "clean-param",
                                                "host",    "request-rate",   "visit-time",
                                                "noindex", "content-signal", "license"};

}  // namespace zelto::checks::indexation
