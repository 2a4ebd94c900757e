// Address groups; see groups.h.
#include "address/groups.h"

#include <unicode/uchar.h>

#include <vector>

#include "address/url.h"
#include "core/text.h"

namespace zelto::crawl {
namespace {

// Builds a group text by walking the path segments once and replacing the varying ones with these
// marks.
constexpr std::string_view kNumber = "{n}";
constexpr std::string_view kAny = "*";
constexpr std::string_view kPage = "page";

}  // namespace

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  bool ascii = true;
  // An ASCII character that is no digit settles the answer at once; the costlier Unicode lookup
  // runs only when the rest is ASCII digits mixed with other characters.
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80)
      ascii = false;
    else if (c < '0' || c > '9')
      return false;
  }
  if (ascii) return true;
  for (char32_t c : to_u32(text)) {
    auto type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
    if (type != U_NT_DECIMAL && type != U_NT_DIGIT) return false;
  }
  return true;
}

std::string address_group(std::string_view url) {
  return address_group(split_url(url));
}

std::string address_group(const SplitUrl& parts) {
  std::vector<std::string_view> segments = path_segments(parts.path);
  std::string group = "/";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    std::string_view s = segments[i];
    if (i > 0) group += '/';
    if (all_digits(s))
      group += kNumber;
    else if (i == 0)
      group += segments.size() == 1 ? kAny : s;
    else
      group += s == kPage ? kPage : kAny;
  }
  // Without segments the group is already "/", and a second slash would split the root's group.
  if (!segments.empty() && parts.path.ends_with('/')) group += '/';
  if (!parts.query.empty()) group += '?';
  return group;
}

}  // namespace zelto::crawl
