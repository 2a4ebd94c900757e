#include "core/url_clean.h"

#include <cctype>
#include <utility>
#include <vector>

#include "core/percent.h"
#include "core/text.h"

namespace zelto {

namespace {

constexpr std::string_view TAG_PREFIX = "utm_";

// The query's name and value pairs, "+" and escapes decoded as UTF-8 (an
// invalid sequence becoming U+FFFD); a piece
// without "=" is a name with a blank value, empty pieces are skipped.
std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    std::string_view piece = query.substr(start, amp - start);
    if (!piece.empty()) {
      std::size_t eq = piece.find('=');
      std::string_view name = piece.substr(0, eq);
      std::string_view value = eq == std::string_view::npos ? "" : piece.substr(eq + 1);
      out.emplace_back(repair_utf8(percent_decode(name, true)),
                       repair_utf8(percent_decode(value, true)));
    }
    start = amp + 1;
  }
  return out;
}

std::string form_part(std::string_view s) {
  std::string out = percent_encode(s, " ");
  for (char& c : out) c = c == ' ' ? '+' : c;
  return out;
}

}  // namespace

// The address as the standard splitter reads it: leading control
// characters and spaces dropped, tab, CR and LF removed anywhere, the
// scheme (letters, digits, "+-." after a first letter) in lower case.
// Everything else stays as written.
std::string splitter_form(std::string_view url) {
  std::size_t lead = 0;
  while (lead < url.size() && static_cast<unsigned char>(url[lead]) <= 0x20) ++lead;
  std::string out;
  out.reserve(url.size() - lead);
  for (char c : url.substr(lead)) {
    if (c != '\t' && c != '\r' && c != '\n') out += c;
  }
  std::size_t colon = out.find(':');
  if (colon == std::string::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(out[0]))) {
    return out;
  }
  for (std::size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return out;
  }
  for (std::size_t i = 0; i < colon; ++i) {
    out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  }
  return out;
}

std::string clean_url(std::string_view raw) {
  const std::string whole = splitter_form(raw);
  std::string_view url = whole;
  std::size_t hash = url.find('#');
  std::string_view fragment =
      hash == std::string_view::npos ? std::string_view() : url.substr(hash + 1);
  std::string_view before = url.substr(0, hash);
  std::size_t mark = before.find('?');
  std::string_view query =
      mark == std::string_view::npos ? std::string_view() : before.substr(mark + 1);
  std::string out(before.substr(0, mark));
  std::string kept;
  for (const auto& [name, value] : query_pairs(query)) {
    if (lower(name).starts_with(TAG_PREFIX)) continue;
    kept += (kept.empty() ? "" : "&") + form_part(name) + "=" + form_part(value);
  }
  if (!kept.empty()) out += "?" + kept;
  if (!fragment.empty()) out += "#" + std::string(fragment);
  return out;
}

}  // namespace zelto
