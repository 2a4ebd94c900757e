// The HTTP Link header read into its entries.
#include "core/link_header.h"

#include <algorithm>

#include "core/text.h"

namespace zelto {

// Splits a Link header value into entries "<target>; name=value; ...".
std::vector<LinkEntry> parse_link_header(std::string_view value) {
  std::vector<LinkEntry> out;
  std::size_t i = 0;
  while (i < value.size()) {
    std::size_t lt = value.find('<', i);
    // Text before the next "<" is skipped. A "<" that is not closed ends the reading, and the
    // entries found so far are returned.
    if (lt == std::string_view::npos) break;
    // The target is cut out before commas are looked for, so a comma inside the brackets belongs
    // to it.
    std::size_t gt = value.find('>', lt);
    if (gt == std::string_view::npos) break;
    LinkEntry entry{std::string(value.substr(lt + 1, gt - lt - 1)), {}};
    std::size_t j = gt + 1;
    // Parameters up to the next comma outside quotes.
    while (j < value.size() && value[j] != ',') {
      if (value[j] != ';') {
        ++j;
        continue;
      }
      ++j;
      // A name may end without "=": in "; crossorigin; rel=next" the first parameter is kept with
      // an empty value.
      std::size_t eq = j;
      while (eq < value.size() && value[eq] != '=' && value[eq] != ';' && value[eq] != ',') ++eq;
      std::string name = ascii_lower(strip(value.substr(j, eq - j)));
      std::string val;
      j = eq;
      if (j < value.size() && value[j] == '=') {
        ++j;
        while (j < value.size() && value[j] == ' ') ++j;
        if (j < value.size() && value[j] == '"') {
          std::size_t close = value.find('"', j + 1);
          // A quoted value may hold ";" and ","; if its quote is not closed, it takes the rest of
          // the text.
          if (close == std::string_view::npos) close = value.size();
          val = std::string(value.substr(j + 1, close - j - 1));
          j = std::min(close + 1, value.size());
        } else {
          std::size_t stop = j;
          while (stop < value.size() && value[stop] != ';' && value[stop] != ',') ++stop;
          val = strip(value.substr(j, stop - j));
          j = stop;
        }
      }
      if (!name.empty() && !entry.second.count(name)) entry.second[name] = val;
    }
    out.push_back(std::move(entry));
    // Steps over the comma that ended this entry. At the end of the text i passes the size, which
    // ends the loop.
    i = j + 1;
  }
  return out;
}

}  // namespace zelto
