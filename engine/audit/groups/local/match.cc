// Telephones, street words, decimal places and hosts compared the way
// people write them.
#include "core/py_literal.h"
#include "core/site.h"
#include "core/text.h"
#include "core/url_split.h"
#include "local.h"

namespace zelto::checks::local {

// Reduces phone numbers, street text, decimal numbers and URLs to a bare form in which different
// spellings can be compared. This table maps a street word to its short form; street_map indexes
// it for street_short, which street_words applies to each word of a text. Phones are stripped to
// digits before same_phone compares them from the end.
const std::vector<std::pair<std::string, std::string>> STREET = {
    {"street", "st"},     {"avenue", "ave"},     {"av", "ave"},
    {"road", "rd"},       {"boulevard", "blvd"}, {"drive", "dr"},
    {"lane", "ln"},       {"court", "ct"},       {"place", "pl"},
    {"square", "sq"},     {"terrace", "ter"},    {"parkway", "pkwy"},
    {"highway", "hwy"},   {"circle", "cir"},     {"suite", "ste"},
    {"apartment", "apt"}, {"building", "bldg"},  {"floor", "fl"},
    {"unit", "unit"},     {"north", "n"},        {"south", "s"},
    {"east", "e"},        {"west", "w"},         {"number", "no"},
    {"#", "no"}};

namespace {

const Regex NOT_DIGIT(R"(\D)");
const Regex STREET_WORD(R"([^\W_]+|#)");
const Regex PLAIN_DECIMAL(R"(-?\d+(\.\d+)?)");

const std::map<std::string, std::string>& street_map() {
  static const std::map<std::string, std::string> m(STREET.begin(), STREET.end());
  return m;
}

bool ends_with(const std::u32string& a, const std::u32string& b) {
  return a.size() >= b.size() && a.compare(a.size() - b.size(), b.size(), b) == 0;
}

}  // namespace

std::string digits(std::string_view s) {
  return NOT_DIGIT.sub("", s);
}

std::string value_digits(const Json& v) {
  if (!truthy(v)) return "";
  return digits(py_text(v));
}

// A prefix on either side is tolerated: "+44 20 7946 0000" and "020 7946 0000" have 12 and 11
// digits but share the last ten, 2079460000. Otherwise the shorter number needs at least seven
// digits and must be the tail of the longer, as 5550100 is of 2125550100.
bool same_phone(std::string_view a, std::string_view b) {
  std::u32string da = to_u32(digits(a)), db = to_u32(digits(b));
  if (da.empty() || db.empty()) return false;
  if (da == db) return true;
  if (da.size() > 9 && db.size() > 9 &&
      da.compare(da.size() - 10, 10, db, db.size() - 10, 10) == 0) {
    return true;
  }
  return std::min(da.size(), db.size()) > 6 && (ends_with(da, db) || ends_with(db, da));
}

// An unknown word comes back as a reference to the argument itself, so the result must not outlive
// it; street_words copies it at once.
const std::string& street_short(const std::string& word) {
  auto it = street_map().find(word);
  return it == street_map().end() ? word : it->second;
}

std::set<std::string> street_words(std::string_view s) {
  std::set<std::string> out;
  for (const auto& w : STREET_WORD.findall(lower(s))) out.insert(street_short(w));
  return out;
}

// Text keeps its trailing zeros, so "51.50" gives 2 and "51" gives 0; "1e5" or "+51.5" gives no
// value.
std::optional<int> decimals(const Json& v) {
  std::string t = v.is_string() || v.is_number() || v.is_boolean() ? py_text(v) : "";
  t = strip(t);
  if (!PLAIN_DECIMAL.fullmatch(t)) return std::nullopt;
  auto dot = t.find('.');
  if (dot == std::string::npos) return 0;
  return static_cast<int>(code_points(t.substr(dot + 1)));
}

std::string bare_host(std::string_view url) {
  std::string netloc;
  try {
    netloc = url_split(url).netloc;
  } catch (const Error&) {
    return "";
  }
  return site_of(netloc).host;
}

}  // namespace zelto::checks::local
