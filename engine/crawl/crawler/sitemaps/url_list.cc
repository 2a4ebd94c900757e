/*
 * Turns free text into a list of addresses: the whole file is read and its UTF-8 repaired first,
 * then each line yields one address or nothing, and a set drops repeats while the vector keeps
 * their order.
 */
#include "sitemaps/url_list.h"

#include <set>

#include "core/files.h"
#include "core/text.h"

namespace zelto::crawl {

namespace {

constexpr std::string_view kEnds = " \t\n\r\f\v,;\"'<>";

std::string first_address(const std::string& line) {
  std::size_t a = line.find("http://");
  std::size_t b = line.find("https://");
  // npos is the largest size_t, so min picks the earlier match and gives npos only when both
  // searches failed.
  std::size_t at = std::min(a, b);
  if (at == std::string::npos) return "";
  std::size_t end = at;
  while (end < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[end]);
    if (kEnds.find(static_cast<char>(c)) != std::string_view::npos) break;
    // Unicode white space ends an address too (NBSP, the ideographic space…).
    if (c >= 0x80) {
      // The lead byte gives the character's length, so strip sees the whole character and not a
      // fragment of it.
      std::size_t len = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 1;
      if (strip(line.substr(end, len)).empty()) break;
      end += len;
      continue;
    }
    ++end;
  }
  return line.substr(at, end - at);
}

}  // namespace

std::vector<std::string> list_urls(const std::filesystem::path& path, bool skip_first) {
  std::string text = repair_utf8(read_file(path));
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> out;
  std::set<std::string> seen;
  bool first = true;
  for (const auto& line : splitlines(text)) {
    if (first && skip_first) {
      first = false;
      continue;
    }
    first = false;
    std::string u = first_address(line);
    if (!u.empty() && seen.insert(u).second) out.push_back(u);
  }
  return out;
}

}  // namespace zelto::crawl
