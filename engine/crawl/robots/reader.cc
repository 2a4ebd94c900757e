/*
 * Splits a robots.txt into lines and passes each line that still has text to a LineHandler, in
 * file order. read_lines keeps no state between lines, so grouping rules under their user agents
 * is left to the handler. colonless is a separate test that a handler can run on the raw line it
 * was given.
 */
#include "reader.h"

#include <string>
#include <vector>

#include "core/text.h"
#include "robots.h"

namespace zelto::robots {

namespace {

// Lines end at CR, LF or CR LF; no other character breaks a line.
std::vector<std::string_view> robots_lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    // Text that ends in a line break gives no extra empty line, as the loop stops at its end.
    if (end == std::string_view::npos) {
      out.push_back(text.substr(at));
      break;
    }
    out.push_back(text.substr(at, end - at));
    at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return out;
}

}  // namespace

void read_lines(std::string_view text, LineHandler& handler) {
  const std::string decoded = strip_bom(text);
  int number = 0;
  for (std::string_view raw : robots_lines(decoded)) {
    // Counted before blank lines are skipped, so numbers match the file.
    ++number;
    std::string line = strip(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    auto colon = line.find(':');
    if (colon == std::string::npos) {
      // raw points into decoded, so a handler must copy what it keeps.
      handler.other(number, "", "", raw);
      continue;
    }
    std::string field = lower(strip(std::string_view(line).substr(0, colon)));
    std::string value = strip(std::string_view(line).substr(colon + 1));
    if (field == "user-agent") {
      handler.user_agent(number, value);
    } else if (field == "allow") {
      handler.allow(number, value);
    } else if (field == "disallow") {
      handler.disallow(number, value);
    } else if (field == "sitemap") {
      handler.sitemap(number, value);
    } else {
      handler.other(number, field, value, raw);
    }
  }
}

std::optional<Colonless> colonless(std::string_view raw) {
  std::string line = strip(raw.substr(0, raw.find('#')));
  if (line.empty() || line.find(':') != std::string::npos) return std::nullopt;
  auto words = split_whitespace(line);
  if (words.size() != 2) return std::nullopt;
  std::string field = lower(words[0]);
  for (std::string_view known : {"user-agent", "allow", "disallow", "sitemap"}) {
    if (field == known) return Colonless{field, words[1]};
  }
  return std::nullopt;
}

}  // namespace zelto::robots
