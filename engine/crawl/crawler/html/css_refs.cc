// Stylesheet references.
#include "html/css_refs.h"

#include <array>
#include <optional>
#include <unordered_set>

#include "address/url.h"
#include "core/regex.h"
#include "core/text.h"
#include "html/codecs.h"

namespace zelto::crawl {
namespace {

constexpr std::size_t kMaxBytes = 3000000;
constexpr std::size_t kMaxAddresses = 2000;

// url() values that never name a file to fetch (compared case-sensitively:
// "DATA:" passes here and is dropped by normalisation instead).
const std::array<std::string_view, 4> kSkippedPrefixes{"data:", "#", "about:", "javascript:"};

const zelto::Regex& css_url_pattern() {
  static const zelto::Regex re(R"(url\(\s*(['"]?)([^'")\s]+)\1\s*\))", zelto::Regex::IGNORECASE);
  return re;
}

const zelto::Regex& css_import_pattern() {
  static const zelto::Regex re(R"(@import\s+(?:url\(\s*)?['"]([^'"]+)['"])",
                               zelto::Regex::IGNORECASE);
  return re;
}

bool skipped(std::string_view ref) {
  if (ref.empty()) return true;
  for (std::string_view prefix : kSkippedPrefixes) {
    if (ref.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> css_imports(std::string_view text) {
  std::vector<std::string> out;
  for (const zelto::Match& m : css_import_pattern().finditer(text)) {
    out.push_back(zelto::strip(m.group(1)));
  }
  return out;
}

std::vector<std::string> css_refs(std::string_view base, std::string_view data) {
  const std::string text = drop_invalid_utf8(data.substr(0, kMaxBytes));

  std::vector<std::string> candidates;
  for (const zelto::Match& m : css_url_pattern().finditer(text)) {
    std::string ref = zelto::strip(m.group(2));
    if (!skipped(ref)) candidates.push_back(std::move(ref));
  }
  for (auto& ref : css_imports(text)) candidates.push_back(std::move(ref));

  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  for (const std::string& candidate : candidates) {
    if (kept.size() == kMaxAddresses) break;
    std::optional<std::string> address = normalize(candidate, base);
    if (!address) continue;
    if (!address->starts_with("http://") && !address->starts_with("https://")) continue;
    if (seen.insert(*address).second) kept.push_back(std::move(*address));
  }
  return kept;
}

}  // namespace zelto::crawl
