#include "core/url_clean.h"

#include <utility>
#include <vector>

#include "core/percent.h"
#include "core/text.h"

namespace zelto {

namespace {

constexpr std::string_view TAG_PREFIX = "utm_";

// The query's name and value pairs, "+" and escapes decoded; a piece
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
      out.emplace_back(percent_decode(name, true), percent_decode(value, true));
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

std::string clean_url(std::string_view url) {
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
