// The formats found, in words for people.
#include <algorithm>

#include "core/numbers.h"
#include "logformats.h"

namespace zelto::logformats {

namespace {

// Keys must match the strings the record stream passes to Stats::add_format, or words_of shows the
// bare key.
const std::vector<std::pair<std::string, std::string>> NAMES = {
    {"combined", "Apache or Nginx combined"},
    {"common", "Apache common (no user agent)"},
    {"w3c", "W3C extended (IIS, CloudFront)"},
    {"alb", "Amazon load balancer"},
    {"json", "JSON"},
    {"csv", "CSV with a header row"},
};

std::string words_of(const std::string& key) {
  for (const auto& [k, words] : NAMES)
    if (k == key) return words;
  return key;
}

}  // namespace

std::string said(const Stats& stats) {
  auto formats = stats.formats;
  // Stable, so formats with equal counts stay in the order first met: json 5, csv 9, alb 5 gives
  // csv, json, alb.
  std::stable_sort(formats.begin(), formats.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string out;
  for (const auto& [key, n] : formats) {
    if (!out.empty()) out += ", ";
    out += words_of(key) + " (" + format_thousands(n) + " lines)";
  }
  // Empty when no line gave a dated record or matched the common pattern.
  return out.empty() ? "no format Zelto reads" : out;
}

}  // namespace zelto::logformats
