// Language names and primary subtags, and the sample size setting.
#include "core/text.h"
#include "language.h"

namespace zelto::checks::language {

namespace {

const std::vector<std::pair<std::string, std::string>> NAMES = {
    {"en", "English"},  {"fr", "French"},     {"de", "German"},     {"es", "Spanish"},
    {"it", "Italian"},  {"pt", "Portuguese"}, {"nl", "Dutch"},      {"pl", "Polish"},
    {"ru", "Russian"},  {"tr", "Turkish"},    {"ja", "Japanese"},   {"ko", "Korean"},
    {"zh", "Chinese"},  {"vi", "Vietnamese"}, {"id", "Indonesian"}, {"sv", "Swedish"},
    {"da", "Danish"},   {"no", "Norwegian"},  {"fi", "Finnish"},    {"cs", "Czech"},
    {"ar", "Arabic"},   {"he", "Hebrew"},     {"el", "Greek"},      {"hu", "Hungarian"},
    {"ro", "Romanian"}, {"uk", "Ukrainian"},  {"th", "Thai"},
};
const std::map<std::string, std::string> SAME = {{"nb", "no"}, {"nn", "no"}, {"iw", "he"},
                                                 {"in", "id"}, {"ji", "yi"}, {"fil", "tl"}};
constexpr std::size_t kDefaultSample = 300;

}  // namespace

std::string name(const std::string& code) {
  for (const auto& [c, n] : NAMES) {
    if (c == code) return n;
  }
  return code;
}

std::string primary(const std::string& code) {
  std::string t = lower(code);
  for (char& ch : t) {
    if (ch == '_') ch = '-';
  }
  t = t.substr(0, t.find('-'));
  auto it = SAME.find(t);
  return it == SAME.end() ? t : it->second;
}

std::map<std::string, double> by_primary(const Json& hyp) {
  std::map<std::string, double> out;
  if (!hyp.is_object()) return out;
  for (const auto& [tag, p] : hyp.items()) {
    if (p.is_number()) out[primary(tag)] += p.get<double>();
  }
  return out;
}

std::pair<std::size_t, std::string> sample_size(const char* value) {
  if (!value || !*value) return {kDefaultSample, ""};
  std::string v = value;
  bool digits = !v.empty();
  for (char ch : v) digits = digits && ch >= '0' && ch <= '9';
  if (digits && v.size() > 9) return {static_cast<std::size_t>(-1), ""};  // more than any crawl
  if (!digits) {
    return {0, "ZELTO_TEXT_SAMPLE is \"" + v +
                   "\", which is not a whole number of pages of 0 or more, so no page's text was "
                   "read; set it to a number such as 300, or unset it"};
  }
  return {static_cast<std::size_t>(std::stoul(v)), ""};
}

}  // namespace zelto::checks::language
